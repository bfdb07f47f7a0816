// Makes the label designer the main window's designer. The program's core is
// an object library, so this file is always part of the link and registers
// while the program loads.
#include "label_designer.h"
#include "printer_dialog.h"

namespace
{
[[maybe_unused]] const bool registered = [] {
    LabelDesigner::factory() = [](QWidget *parent) -> LabelDesigner * { return new PrinterDialog(parent); };
    return true;
}();
} // namespace
