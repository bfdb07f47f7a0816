// Cell references of a sheet ("B7" <-> row 7, column 2) and the used range.
// Plain value types; any thread.
#pragma once

#include <QString>

namespace xlsx
{

// A rectangle of cells, 1-based and inclusive. The default range is empty:
// lastRow() is 0 and isValid() false.
class CellRange
{
  public:
    CellRange() = default;
    CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
        : firstRow_(firstRow), firstColumn_(firstColumn), lastRow_(lastRow), lastColumn_(lastColumn)
    {
    }

    bool isValid() const
    {
        return firstRow_ >= 1 && firstColumn_ >= 1 && lastRow_ >= firstRow_ && lastColumn_ >= firstColumn_;
    }
    int firstRow() const { return firstRow_; }
    int firstColumn() const { return firstColumn_; }
    int lastRow() const { return lastRow_; }
    int lastColumn() const { return lastColumn_; }
    // "A1:E3", or "A1" for one cell; empty for an empty range.
    QString toString() const;

  private:
    int firstRow_ = 0;
    int firstColumn_ = 0;
    int lastRow_ = 0;
    int lastColumn_ = 0;
};

// The largest row and column a sheet may hold; references beyond are refused.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

// "A1"-style reference to 1-based row and column; false for anything else
// (lower case letters, "$" markers, out of range).
bool parseCellRef(const QString &ref, int &row, int &column);
QString cellRef(int row, int column);
QString columnName(int column);

} // namespace xlsx
