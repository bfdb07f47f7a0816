// Gives the main window's device table its live preview window: the preview
// controller owns the window and answers the table's preview requests.
// GUI thread.
#include "device_table_view.h"
#include "preview_controller.h"

void attachPreviewWindow(DeviceTableView *table)
{
    new PreviewController(table);
}
