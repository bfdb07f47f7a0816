// The label designer's printing: one page a print, holding the label once or
// twice side by side, on the designer's printer.
#include "printer_dialog.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "Logger.h"
#include "label_designer_prompts.h"
#include "label_units.h"
#include "qr_code_image.h"

LOG_CATEGORY("main")

namespace
{
// Millimetres between the two labels of a double row.
constexpr double kDoubleRowGapMm = 2.0;

// A printer on the system, or (tests, print to file) a PDF printer with an
// output file.
bool printerUsable(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return printer.isValid() && !printer.printerName().isEmpty();
}
} // namespace

void PrinterDialog::printImpl()
{
    if (!printerUsable(*printer)) {
        LOG_ERROR("(ptdlg) printer invalid");
        LabelDesignerPrompts::current().tip(tr("Alert"), tr("No Printer Detected"));
        return;
    }
    resolution = printer->resolution();

    const double pageWidth = settings.doubleRow ? 2 * settings.labelWidth + kDoubleRowGapMm : settings.labelWidth;
    printer->setPageSize(
        QPageSize(QSizeF(pageWidth, settings.labelHeight), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(1, 0, 0, 0), QPageLayout::Millimeter);
    printer->setCopyCount(settings.copies);

    QPainter painter;
    if (!painter.begin(printer)) {
        LOG_ERROR("(ptdlg) the printer did not start a job");
        return;
    }
    // The painter draws in the label's 300-dpi coordinates, which the
    // viewport stretches onto the page, so the font's pixel size is a
    // 300-dpi size too: the printout matches the preview on any printer.
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(std::max(1, labelSizeToPixels(settings.fontSize)));
    painter.setFont(font);
    if (settings.doubleRow) {
        paintPrinter(&painter, printer, true, 0);
        paintPrinter(&painter, printer, true, 1);
    } else {
        paintPrinter(&painter, printer, false, 0);
    }
    painter.end();
}

void PrinterDialog::paintPrinter(QPainter *painter, QPrinter *target, bool doubleRow, int part)
{
    QRect page = target->pageLayout().paintRectPixels(target->resolution());
    const QRect window(0, 0, labelSizeToPixels(settings.labelWidth), labelSizeToPixels(settings.labelHeight));
    if (doubleRow) {
        const double oneLabel = (page.width() - resolution * kDoubleRowGapMm / 25.4) / 2;
        if (part == 0)
            page.setWidth(static_cast<int>(oneLabel));
        else
            page.setLeft(static_cast<int>(page.width() - oneLabel));
    }
    painter->setViewport(page);
    painter->setWindow(window);

    const int qrSide = labelSizeToPixels(settings.qrcodeWidthHeight);
    const int baseline = labelSizeToPixels(settings.fontSize);
    for (const LabelItem &item : items) {
        if (!item.enabled)
            continue;
        const QPoint pos = item.label->pos();
        if (item.kind == LabelItemQRCode) {
            QImage picture;
            if (!createQRCodeImage(item.text, QColor(177, 177, 177), Qt::black, picture)) {
                // The rest of this label is not drawn.
                LOG_ERROR("(ptdlg) generate qrcode fail");
                return;
            }
            painter->drawImage(pos, picture.scaled(qrSide, qrSide, Qt::KeepAspectRatio, Qt::FastTransformation));
        } else {
            painter->drawText(pos.x(), pos.y() + baseline, item.text);
        }
    }
}
