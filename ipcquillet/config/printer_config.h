#pragma once
// The label layout of printer.ini (group [Printer]) in memory, and its read
// and write. GUI thread only (start-up, exit and the label designer).
#include <QPoint>
#include <QString>

struct PrinterConfig {
    static double labelWidth;
    static double labelHeight;
    static double fontSize;
    static bool qrcodeChecked;
    static QPoint qrcodePos;
    static double qrcodeWidthHeight;
    static bool snChecked;
    static QPoint snPos;
    static bool dateChecked;
    static QPoint datePos;
    static bool macChecked;
    static QPoint macPos;
    static bool productModelChecked;
    static QPoint productModelPos;
    static QString productModelContext;
    static bool showInEnglish;
    static bool doubleRow;
    static int copies;
    static bool customizeQRcodeChecked;
    static QPoint customizeQRcodePos;
    static QString customizeQRcodeContext;
    static bool customizeChecked1;
    static QPoint customizePos1;
    static QString customizeContext1;
    static bool customizeChecked2;
    static QPoint customizePos2;
    static QString customizeContext2;

    // Back to the values before any file was read (all zero or empty, copies 1).
    static void resetToDefaults();
};

// A missing [Printer] group leaves every member as it is.
void loadPrinterConfig(const QString &path);
void savePrinterConfig(const QString &path);
