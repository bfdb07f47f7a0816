#pragma once
// What the main window needs of the label designer: hand it the data of the
// device whose label is printed, print with its current settings, or show
// it. The designer registers a factory; until one is registered the window
// has no designer and label printing stops after the row message.
// GUI thread only.
#include <QString>

#include <functional>

class QWidget;

// QR text, serial number and MAC of the device whose label is printed.
// Default-constructed: the designer's own default data.
struct LabelPrintData {
    QString qrText = QStringLiteral("QR Code");
    QString serialNumber;
    QString mac;
    bool isDefault = true;
};

class LabelDesigner
{
  public:
    virtual ~LabelDesigner() = default;
    virtual void setLabelData(const LabelPrintData &data) = 0;
    // Prints one label with the designer's current settings.
    virtual void print() = 0;
    // Shows the designer and returns at once.
    virtual void showDialog() = 0;

    using Factory = std::function<LabelDesigner *(QWidget *parent)>;
    // The factory the main window uses; null: no designer. The designer is
    // a child of parent (or owned by the window).
    static Factory &factory();
};
