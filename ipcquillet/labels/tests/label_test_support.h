#pragma once
// What the label tests share: prompts answered from a script and recorded,
// printer settings for a test, and a PDF page turned into a picture with
// poppler's tools. GUI thread (the test's main thread).
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "label_designer_prompts.h"
#include "label_settings.h"

class ScriptedLabelPrompts : public LabelDesignerPrompts
{
  public:
    QString openFileName(QWidget *, const QString &caption, const QString &filter) override
    {
        asked << "open:" + caption + ":" + filter;
        return fileAnswer;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &filter) override
    {
        asked << "save:" + caption + ":" + filter;
        return fileAnswer;
    }
    void warning(const QString &title, const QString &text) override { asked << "warning:" + title + ":" + text; }
    void tip(const QString &title, const QString &text) override { asked << "tip:" + title + ":" + text; }
    bool editPosition(const QString &text, const QPoint &position, double w, double h, QPoint *accepted) override
    {
        asked << QStringLiteral("position:%1:%2,%3:%4x%5").arg(text).arg(position.x()).arg(position.y()).arg(w).arg(h);
        if (positionAnswer.isNull())
            return false;
        *accepted = positionAnswer;
        return true;
    }

    QStringList asked;
    QString fileAnswer;
    QPoint positionAnswer;
};

// A 30 x 15 mm label: QR code 8 mm at (10, 10), serial number at (120, 20),
// the other items off, one copy, single row.
LabelSettings testLabelSettings();

// Puts `settings` into the program-wide printer settings (what a new designer
// starts from) and removes the program's printer.ini of earlier tests.
void useProgramPrinterSettings(const LabelSettings &settings);

// pdfinfo's page size in millimetres and page count; false without poppler.
bool pdfPageInfo(const QString &pdf, QSizeF *sizeMm, int *pages);
// The first page at 300 dpi; a null image without poppler.
QImage pdfPageAt300Dpi(const QString &pdf);
bool popplerAvailable();

// Pixels darker than 100 in every channel inside `area`.
int darkPixels(const QImage &image, const QRect &area);
