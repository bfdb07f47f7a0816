#ifndef IPCQUILLET_ADDRESS_SORT_KEY_H
#define IPCQUILLET_ADDRESS_SORT_KEY_H
// The value the device table sorts an IP Address cell by: the address as a
// number when the text is a dotted IPv4 address (the same texts
// QUIHelper::isIP accepts, the same value QUIHelper::ipv4StringToInt gives),
// or kNotAnAddress. The table's model computes it once when it writes a cell,
// so that a sort of thousands of rows parses no text per comparison.
// Any thread.

#include <QString>
#include <QtGlobal>
#include <qnamespace.h>

constexpr qint64 kNotAnAddress = -1;
// The item data role under which the table's model keeps the key of an IP
// Address cell.
constexpr int kAddressSortKeyRole = Qt::UserRole + 1;

qint64 addressSortKey(const QString &text);

#endif
