#pragma once
// A look at a settings file before QSettings reads it. QSettings turns a
// value written "@Variant(...)" back into a QVariant by reading a serialised
// QVariant, and a list held in a list held in a list ... is read by
// recursion: a file of a few megabytes nesting deep enough overflows the
// stack and ends the program. Every INI file the program reads goes through
// this check first (setup.ini, printer files, parameter files,
// credentials.ini, update.ini); the files' format does not change.
//
// A file is refused when it is larger than kMaxSettingsFileBytes or when,
// with its escapes read as QSettings reads them, it holds more NUL bytes than
// kMaxSettingsFileNulBytes. Each level of a nested value starts with a 32-bit
// type number below 256, that is with three NUL bytes, so an accepted file
// nests no value deeper than a third of the limit. The program itself never
// writes a NUL into these files.
//
// Plain functions: any thread.
#include <QString>

constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
constexpr int kMaxSettingsFileNulBytes = 96;

// Why QSettings must not read the file at `path`; empty when it may (a file
// that does not exist may be read: QSettings sees no keys).
QString settingsFileRefusal(const QString &path);

// The number of NUL characters QSettings can make of an INI text: NUL bytes
// and octal or hexadecimal escapes of the value 0, counted over the whole
// text (keys and comments too), so never fewer than any value holds.
int settingsTextNulCount(const QByteArray &text);

// For the program's own files, which it reads and writes back: true when
// QSettings may open `path`. A refused file is renamed to
// "<path>.refused-yyyyMMddHHmmss" (kept for whoever wants to look at it) with
// a warning, so that QSettings starts a fresh one; false when a refused file
// cannot be moved or something else than a file (a folder, a device) is in
// its place, and then it must not be opened at all.
bool acceptOrSetAsideSettingsFile(const QString &path);
