// A workbook (.xlsx) opened from a file: the cells of its current sheet read
// and written in memory, and the file saved back with every other part of
// the package kept. Not thread-safe: callers serialise access to one object.
//
// The current sheet is the one the workbook shows when opened (the active
// tab of its first view), else the first sheet.
#pragma once

#include <QString>
#include <QVariant>

#include "xlsx_cell_ref.h"
#include "xlsx_package.h"
#include "xlsx_sheet_reader.h"

namespace xlsx
{

class Document
{
  public:
    // Loads the workbook. A file that cannot be read, is not a workbook or
    // is beyond `limits` gives a document without cells (isLoaded() false,
    // errorString() says why, dimension() empty).
    explicit Document(const QString &path, const Limits &limits = Limits());

    bool isLoaded() const { return loaded_; }
    QString errorString() const { return error_; }
    QString path() const { return path_; }

    // The used range of the current sheet: every cell holding a value.
    CellRange dimension() const;
    // The value of a cell (1-based), a null QVariant when empty.
    QVariant read(int row, int column) const;
    // Sets a cell of the current sheet in memory. False for a cell outside
    // the sheet or while no workbook is loaded.
    bool write(int row, int column, const QVariant &value);
    // Writes the workbook back to the file it was loaded from, atomically.
    bool save();

  private:
    bool load(const Limits &limits);
    bool fail(const QString &error);

    QString path_;
    QString sheetPart_;
    Package package_;
    CellMap cells_;
    CellMap changes_;
    QString error_;
    bool loaded_ = false;
};

} // namespace xlsx
