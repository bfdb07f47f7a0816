/*
 * Copies text into and out of fixed-width character fields, cutting on whole UTF-8 characters.
 */
#include "fixed_text_field.h"

#include <cstring>

namespace
{
bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
} // namespace

void writeFixedTextField(char *field, std::size_t width, const QString &text)
{
    if (width == 0) {
        return;
    }
    std::memset(field, 0, width);
    const QByteArray utf8 = text.toUtf8();
    std::size_t length = static_cast<std::size_t>(utf8.size());
    // With width 5, "aéé" is five bytes. Length 4 points at a continuation byte, so it drops to 3
    // and "aé" remains.
    if (length > width - 1) {
        length = width - 1;
        // A cut inside a multi-byte character moves back to its lead byte.
        while (length > 0 && isContinuationByte(utf8.at(static_cast<int>(length)))) {
            --length;
        }
    }
    std::memcpy(field, utf8.constData(), length);
}

QString readFixedTextField(const char *field, std::size_t width)
{
    std::size_t length = 0;
    while (length < width && field[length] != '\0') {
        ++length;
    }
    return QString::fromUtf8(field, static_cast<int>(length));
}
