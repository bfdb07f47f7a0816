/*
 * Converts between 1-based row and column numbers and "A1"-style text. Column letters are digits
 * of base 26 that run from 1 to 26 without a zero, so parsing adds one to each digit and
 * formatting takes it off again.
 */
#include "xlsx_cell_ref.h"

namespace xlsx
{

QString CellRange::toString() const
{
    if (!isValid())
        return QString();
    if (firstRow_ == lastRow_ && firstColumn_ == lastColumn_)
        return cellRef(firstRow_, firstColumn_);
    return cellRef(firstRow_, firstColumn_) + QLatin1Char(':') + cellRef(lastRow_, lastColumn_);
}

bool parseCellRef(const QString &ref, int &row, int &column)
{
    int i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref.at(i) >= QLatin1Char('A') && ref.at(i) <= QLatin1Char('Z')) {
        // "AB" gives 1, then 1 * 26 + 2 = 28. The range test inside the loop stops a long run of
        // letters before the number can overflow.
        col = col * 26 + (ref.at(i).unicode() - 'A' + 1);
        if (col > kMaxColumn)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        const QChar c = ref.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        r = r * 10 + (c.unicode() - '0');
        if (r > kMaxRow)
            return false;
    }
    if (r < 1)
        return false;
    row = int(r);
    column = int(col);
    return true;
}

QString columnName(int column)
{
    QString name;
    while (column > 0) {
        // 28 gives rem 1, "B", and leaves 27 / 26 = 1, which gives "A": the name is "AB". Zero or
        // a negative column gives an empty name.
        const int rem = (column - 1) % 26;
        name.prepend(QChar('A' + rem));
        column = (column - 1) / 26;
    }
    return name;
}

QString cellRef(int row, int column)
{
    return columnName(column) + QString::number(row);
}

} // namespace xlsx
