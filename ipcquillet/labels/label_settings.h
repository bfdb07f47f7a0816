#pragma once
// The label designer's working copy of the label layout (the [Printer] group
// of a printer file): a value record, copied from and into the program-wide
// PrinterConfig, and the checked read and the write of printer files the
// user picks. GUI thread only.
#include <QPoint>
#include <QString>

struct LabelSettings {
    double labelWidth = 0;
    double labelHeight = 0;
    double fontSize = 0;
    bool qrcodeChecked = false;
    QPoint qrcodePos;
    double qrcodeWidthHeight = 0;
    bool snChecked = false;
    QPoint snPos;
    bool dateChecked = false;
    QPoint datePos;
    bool macChecked = false;
    QPoint macPos;
    bool productModelChecked = false;
    QPoint productModelPos;
    QString productModelContext;
    bool showInEnglish = false;
    bool doubleRow = false;
    int copies = 1;
    bool customizeQRcodeChecked = false;
    QPoint customizeQRcodePos;
    QString customizeQRcodeContext;
    bool customizeChecked1 = false;
    QPoint customizePos1;
    QString customizeContext1;
    bool customizeChecked2 = false;
    QPoint customizePos2;
    QString customizeContext2;

    static LabelSettings fromPrinterConfig();
    void toPrinterConfig() const;

    // Sizes and copies brought into what the designer's controls offer
    // (label 1-70 x 1-55 mm, QR 1-30 mm, font 1-5 mm, copies 1-2), so that
    // a printer file without values (all zero) never gives an empty page.
    void limitToControlRanges();

    bool operator==(const LabelSettings &other) const;
    bool operator!=(const LabelSettings &other) const { return !(*this == other); }
};

// Checks a printer file the user picked: readable INI, a [Printer] group,
// numbers that are numbers, points that are points, flags 0/1 (or
// true/false). Missing keys take the file format's defaults. False with a
// message naming the file and the first bad key; `out` is untouched then.
bool readLabelSettingsFile(const QString &path, LabelSettings *out, QString *error);

// Copies `settings` into the program-wide PrinterConfig and writes it to
// `path` (replacing the file in one step, so a failed write leaves the old
// file whole), then reads the file back to confirm it holds the settings.
// False with a message when the file could not be written.
bool writeLabelSettingsFile(const QString &path, const LabelSettings &settings, QString *error);
