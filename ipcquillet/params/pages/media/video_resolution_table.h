#pragma once
// The resolution lists of the Video page: which resolution code each list
// position stands for. The record holds the device's resolution codes; the
// lists show the names in an order of their own, so the page converts both
// ways through these tables.
//
// Threads: constant tables and plain functions, any thread.
#include <cstddef>

struct VideoResolutionItem {
    const char *text; // shown as is, except position 0 ("AppDefault"), which is translated
    int code;
};

struct VideoResolutionTable {
    const VideoResolutionItem *items;
    std::size_t count;
};

// Main stream: AppDefault, 720P, 1080P, 3MP, 2K, 5MP, 6MP, 4K.
const VideoResolutionTable &videoMainResolutions();
// Sub stream: AppDefault, 352 * 288, 640 * 360, 640 * 480, 800 * 448, 704 * 576, 960 * 540.
const VideoResolutionTable &videoSubResolutions();

// The list position showing `code`, or -1 when the list has no such code.
int videoResolutionPosition(const VideoResolutionTable &table, int code);

// The code at list position `position`; 0 ("AppDefault") for a position
// outside the list (no item selected).
int videoResolutionCode(const VideoResolutionTable &table, int position);
