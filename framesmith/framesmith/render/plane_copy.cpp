/*
 * Copies a padded picture plane into tightly packed rows, or returns an empty copy when the input
 * cannot be a valid plane.
 */
#include "plane_copy.h"

#include <cstring>

namespace framesmith
{

PlaneCopy copyPlane(const quint8 *source, quint32 lineSize, int rowBytes, int rows)
{
    PlaneCopy copy;
    if (!source || rowBytes <= 0 || rows <= 0 || lineSize < static_cast<quint32>(rowBytes))
        return copy;
    // This 64-bit check also keeps the int product in the resize below from overflowing.
    if (static_cast<qint64>(rowBytes) * rows > (1 << 28))
        return copy; // no picture plane is this large
    copy.bytes.resize(rowBytes * rows);
    char *target = copy.bytes.data();
    // With a line size of 8 and 6 bytes per row, row 1 is read at offset 8 and written at offset
    // 6.
    for (int row = 0; row < rows; ++row)
        std::memcpy(target + static_cast<size_t>(row) * rowBytes, source + static_cast<size_t>(row) * lineSize,
                    static_cast<size_t>(rowBytes));
    copy.rowBytes = rowBytes;
    copy.rows = rows;
    return copy;
}

} // namespace framesmith
