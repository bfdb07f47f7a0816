/*
 * Sets up known label settings and measures printed PDF pages for the label tests. A test puts
 * settings into the program-wide record, prints, and then reads the page size through pdfinfo or
 * the page picture through pdftoppm. Both run as child processes with a 30 second limit, and
 * failures come back as false or a null image. The picture then goes to darkPixels, which counts
 * the printed pixels in a region.
 */
#include "label_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app_test_environment.h"
#include "printer_config.h"

LabelSettings testLabelSettings()
{
    LabelSettings s;
    s.labelWidth = 30;
    s.labelHeight = 15;
    s.fontSize = 2.0;
    s.qrcodeChecked = true;
    s.qrcodePos = QPoint(10, 10);
    s.qrcodeWidthHeight = 8;
    s.snChecked = true;
    s.snPos = QPoint(120, 20);
    s.copies = 1;
    return s;
}

void useProgramPrinterSettings(const LabelSettings &settings)
{
    QFile::remove(apptest::appFolder() + "/config/printer.ini");
    settings.toPrinterConfig();
}

bool popplerAvailable()
{
    return !QStandardPaths::findExecutable("pdftoppm").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

bool pdfPageInfo(const QString &pdf, QSizeF *sizeMm, int *pages)
{
    if (!popplerAvailable())
        return false;
    QProcess info;
    info.start("pdfinfo", {pdf});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return false;
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpression size("Page size:\\s+([0-9.]+) x ([0-9.]+) pts");
    const QRegularExpression count("Pages:\\s+(\\d+)");
    const auto s = size.match(out);
    const auto c = count.match(out);
    if (!s.hasMatch() || !c.hasMatch())
        return false;
    // A PDF point is 1/72 inch, so a page 85.04 points wide gives 30.0 mm.
    constexpr double kMmPerPoint = 25.4 / 72.0;
    *sizeMm = QSizeF(s.captured(1).toDouble() * kMmPerPoint, s.captured(2).toDouble() * kMmPerPoint);
    *pages = c.captured(1).toInt();
    return true;
}

QImage pdfPageAt300Dpi(const QString &pdf)
{
    if (!popplerAvailable())
        return QImage();
    QTemporaryDir dir;
    const QString prefix = dir.path() + "/page";
    QProcess convert;
    // With -singlefile the tool adds no page number, so the output is exactly the prefix plus
    // .png, the name loaded below.
    convert.start("pdftoppm", {"-r", "300", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, prefix});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return QImage();
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    // Clipping keeps pixel() inside the image. An area wholly outside gives an empty rectangle and
    // a count of 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100)
                ++dark;
        }
    }
    return dark;
}
