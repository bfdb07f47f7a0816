#pragma once
// PrinterDialog: the label designer. Shows a label at its real proportions
// (1 pixel = 1/300 inch) with up to eight items, lets the user switch them
// on and off, drag and place them, choose label, QR and font sizes, copies
// and one or two labels a row, keeps all of that in a working copy of the
// label settings that can be saved, saved elsewhere and loaded, and prints
// the label on the default printer. The main window creates one as its
// child (through LabelDesigner::factory) and keeps it for the whole run.
// GUI thread only.
#include <QDialog>
#include <QPoint>

#include <array>

#include "label_designer.h"
#include "label_item.h"
#include "label_settings.h"

class FramelessWidget;
class QPainter;
class QPrinter;
struct PrinterDialogForm;

class PrinterDialog : public QDialog, public LabelDesigner
{
    Q_OBJECT
  public:
    explicit PrinterDialog(QWidget *parent = nullptr);
    ~PrinterDialog() override;

    // LabelDesigner: default data (isDefault) gives the designer's own
    // placeholder data.
    void setLabelData(const LabelPrintData &data) override;
    void print() override { emit signalPrint(); }
    void showDialog() override;

    void settingsToWidgets();
    void applyWidgetsToSettings();
    void storeItemPositions();
    void refreshPreview();
    static void setItemFont(QWidget *widget, double sizeMm);
    void editItemPosition(int item);

    // Draws the enabled items onto the page; part 0 is the left label, 1
    // the right one; without doubleRow the whole page is used.
    void paintPrinter(QPainter *painter, QPrinter *printer, bool doubleRow, int part);

    // Read access for the program's callers and tests.
    const LabelSettings &labelSettings() const { return settings; }
    const LabelPrintData &currentLabelData() const { return labelData; }
    const LabelItem &item(int index) const { return items.at(static_cast<size_t>(index)); }
    const PrinterDialogForm &form() const { return *ui; }
    // The printer labels go to (the system's default printer); tests send
    // its output to a PDF file.
    QPrinter *labelPrinter() const { return printer; }
    int paintResolution() const { return resolution; }

  signals:
    void signalUpdateParam();
    void signalPrint();

  public slots:
    void printImpl();

  private slots:
    void on_pushButton_preview_clicked();
    void on_pushButton_previewPrint_clicked();
    void on_pushButton_load_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_saveAs_clicked();
    void on_btnMenuClose2_clicked();

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void initForm();
    void resizeLabelArea();
    void showQRItem(int index, bool on, const QPoint &pos, const QString &content, const QColor &dark);
    void showTextItem(int index, bool on, const QPoint &pos, const QString &text);
    void saveTo(const QString &path);

    PrinterDialogForm *ui = nullptr;
    int resolution = 300;
    std::array<LabelItem, LabelItemCount> items;
    QPrinter *printer = nullptr;
    QString snCaption;
    QString modelCaption;
    QString macCaption;
    LabelPrintData labelData;
    LabelSettings settings;
    FramelessWidget *framelessHelper = nullptr;
};

// The designer's starting data: QR text "QR Code", a placeholder serial
// number, no MAC.
LabelPrintData defaultLabelPrintData();
