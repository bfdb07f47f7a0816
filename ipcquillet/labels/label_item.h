#pragma once
// One of the eight items of a label (date, device QR code, serial number,
// MAC, product model, custom QR code, two custom texts): whether it is on,
// whether it is a picture or a text, its content, and its label and drag
// helper in the designer's preview. GUI thread only.
#include <QString>

class MoveWidgetHelper;
class QLabel;

enum LabelItemKind { LabelItemQRCode = 0, LabelItemText = 1 };

// Indexes of the items, in their fixed order.
enum LabelItemIndex {
    LabelItemDate = 0,
    LabelItemDeviceQRCode = 1,
    LabelItemSerialNumber = 2,
    LabelItemMac = 3,
    LabelItemProductModel = 4,
    LabelItemCustomQRCode = 5,
    LabelItemCustomText1 = 6,
    LabelItemCustomText2 = 7,
    LabelItemCount = 8
};

struct LabelItem {
    bool enabled = false;
    LabelItemKind kind = LabelItemText;
    // The QR code's content for a picture, the shown text for a text.
    QString text;
    QLabel *label = nullptr;
    MoveWidgetHelper *mover = nullptr;
};
