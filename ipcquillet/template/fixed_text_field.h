#pragma once
// Texts that live in the fixed character fields of the device records (OSD
// text, device model, account name and password): NUL-terminated UTF-8 within
// the field's width.
//
// Threads: plain functions, any thread.
#include <cstddef>

#include <QString>

// Writes text into the field as UTF-8 and zeroes the rest. A text that does
// not fit is cut before the last whole character that fits, so the field
// never holds half a character and always keeps its terminating NUL.
void writeFixedTextField(char *field, std::size_t width, const QString &text);

template <std::size_t N> void writeFixedTextField(char (&field)[N], const QString &text)
{
    writeFixedTextField(field, N, text);
}

// Reads the field up to its first NUL, never past its width.
QString readFixedTextField(const char *field, std::size_t width);

template <std::size_t N> QString readFixedTextField(const char (&field)[N])
{
    return readFixedTextField(field, N);
}
