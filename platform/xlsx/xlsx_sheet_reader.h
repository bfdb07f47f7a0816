// Reading the XML parts of a workbook: shared strings and the cells of one
// sheet. Pure functions over bytes already in memory; any thread.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace xlsx
{

// Cells of a sheet keyed by cellKey(row, column): ordered by row, then column.
using CellMap = QMap<quint64, QVariant>;

inline quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}
inline int keyRow(quint64 key)
{
    return int(key >> 32);
}
inline int keyColumn(quint64 key)
{
    return int(key & 0xffffffffu);
}

// The texts of a shared-string table, in order.
bool readSharedStrings(const QByteArray &xml, QStringList &strings, QString &error);

// Every cell holding a value: text (shared, inline or a formula's text
// result) as QString, numbers as qlonglong when whole and exact, otherwise
// double, booleans as bool, error values as their text. Cells without a
// value are left out.
bool readSheetCells(const QByteArray &xml, const QStringList &sharedStrings, CellMap &cells, QString &error);

} // namespace xlsx
