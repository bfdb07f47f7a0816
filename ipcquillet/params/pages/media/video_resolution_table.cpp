/*
 * Keeps the resolution names and codes of both streams in constant arrays and converts between
 * list position and code, by a linear search one way and by indexing the other.
 */
#include "video_resolution_table.h"

namespace
{
// One numbering of codes is shared by both streams; the list order is not
// code order (6MP, 13, comes before 4K, 10; 800 * 448, 11, before 704 * 576, 4).
const VideoResolutionItem kMainItems[] = {
    {"AppDefault", 0}, {"720P", 5}, {"1080P", 6}, {"3MP", 7}, {"2K", 8}, {"5MP", 9}, {"6MP", 13}, {"4K", 10},
};

// "AppDefault" has to stay first with code 0: the Video page translates item 0, and
// videoResolutionCode returns 0 for a position outside the list.
const VideoResolutionItem kSubItems[] = {
    {"AppDefault", 0}, {"352 * 288", 1}, {"640 * 360", 2},  {"640 * 480", 3},
    {"800 * 448", 11}, {"704 * 576", 4}, {"960 * 540", 12},
};

template <std::size_t N> VideoResolutionTable makeTable(const VideoResolutionItem (&items)[N])
{
    return VideoResolutionTable{items, N};
}
} // namespace

const VideoResolutionTable &videoMainResolutions()
{
    static const VideoResolutionTable table = makeTable(kMainItems);
    return table;
}

const VideoResolutionTable &videoSubResolutions()
{
    static const VideoResolutionTable table = makeTable(kSubItems);
    return table;
}

// In the main list code 10 gives position 7, while code 11, found only in the sub list, gives -1.
int videoResolutionPosition(const VideoResolutionTable &table, int code)
{
    for (std::size_t i = 0; i < table.count; ++i) {
        if (table.items[i].code == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int videoResolutionCode(const VideoResolutionTable &table, int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= table.count) {
        return 0;
    }
    return table.items[position].code;
}
