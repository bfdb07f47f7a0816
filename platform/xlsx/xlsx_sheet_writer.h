// Writing changed cells back into a sheet's XML. Everything else of the
// sheet (styles of cells, formulas, other rows, column widths, extensions)
// is copied as it stands. Pure function; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include "xlsx_cell_ref.h"
#include "xlsx_sheet_reader.h"

namespace xlsx
{

// Returns the sheet with each cell of `changes` replaced or inserted in
// row and column order (a null QVariant leaves an empty cell), and the
// <dimension> element set to `used`. Empty with `error` set on bad XML.
QByteArray rewriteSheet(const QByteArray &xml, const CellMap &changes, const CellRange &used, QString &error);

} // namespace xlsx
