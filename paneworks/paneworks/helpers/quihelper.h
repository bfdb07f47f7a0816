#pragma once
// QUIHelper: the toolkit's static helper functions (start-up, folders,
// screens, pop-ups, frameless forms and icons, data conversion, files,
// network). No data of its own. Functions that touch widgets, screens, fonts
// or pop-ups run on the GUI thread; the data, file and address functions say
// where they may run. Declarations are grouped by concern, one .cpp each.
#include "paneworks_global.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QLayout;
class QPushButton;
class QTableView;
class QWidget;

class PANEWORKS_EXPORT QUIHelper
{
  public:
    QUIHelper &operator=(const QUIHelper &) { return *this; }
    QUIHelper &operator=(QUIHelper &&) { return *this; }

    // ---- Start-up, application and screen (quihelper_app.cpp) -------------
    // The window on which setFormInCenter centres forms; null: the screen
    // under the pointer. Becomes null by itself when that window is destroyed.
    static QPointer<QWidget> centerBaseForm;

    static void initMain(bool desktopSettingsAware = true, bool useOpenGLES = false, bool highDpi = true);
    static void setCode(bool utf8 = true);
    static void initRand();
    static void initAll(bool utf8 = true);
    static void setFont(const QString &fontFile = QString(), const QString &family = QStringLiteral("Microsoft Yahei"),
                        int pixelSize = 12);
    static QFont addFont(const QString &fontFile, const QString &family);
    static void setTranslator(const QString &qmFile);
    static void setTranslator();
    // Ends the process (exit code 0) when another instance of the program
    // already runs; the first caller keeps a lock until it ends.
    static void checkRun();
    static bool checkPermission(const QString &permission);
    static void initAndroidPermission();
    static void sleep(int ms);

    // The executable's base name and folder, computed once per process (any
    // thread). PANEWORKS_APP_PATH in the environment replaces the folder.
    static QString appName();
    static QString appPath();
    static void checkPath(const QString &dirName);
    static bool isPathExist(const QString &path);

    static int getScreenIndex();
    static QRect getScreenRect(bool available = true);
    static int deskWidth();
    static int deskHeight();
    static QSize deskSize();
    static QRect checkCenterRect(QRect &rect, bool available = true);
    static void getScreenResolution(int &width, int &height);
    static double getWindowsScalingFactor();

    static void setFormInCenter(QWidget *form);
    static void showForm(QWidget *form);
    static void showFormNormal(QWidget *form, int width, int height);

    // ---- Frameless forms, icons and images (quihelper_frameless.cpp) ------
    static void setFramelessForm(QWidget *widgetMain, bool tool = false, bool top = false, bool menu = true,
                                 bool extra = false);
    static void setFramelessForm(QWidget *widgetMain, QWidget *widgetTitle, QLabel *labIco, QPushButton *btnClose,
                                 bool tool = true, bool top = true, bool menu = false, bool extra = true);
    static void setFormShadow(QWidget *widget, QLayout *layout, const QString &color, int margin, int radius);
    static void setFormShadow(const QString &style);

    static QPixmap svg2pix(const QString &file, const QSize &size);
    static QIcon svg2ico(const QString &file, const QSize &size);
    static void setSvgIcon(QAbstractButton *button, const QString &file);
    static void setSvgIcon(QAbstractButton *button, const QString &file, int width, int height, int iconSize = 0);
    static void setSvgIcon(QLabel *label, const QString &file);
    static void setSvgIcon(QLabel *label, const QString &file, QSize size);

    static QRect getCenterRect(const QSize &imageSize, const QRect &widgetRect, int borderWidth = 2, int scaleMode = 0);
    static QPixmap getPixmap(QWidget *widget, const QPixmap &pixmap, bool scale = false);
    static void getScaledImage(QImage &image, const QSize &size, int scaleMode = 0, bool fast = true);
    static void setPixmap(QLabel *label, const QString &file, bool scale = false);

    // ---- Pop-ups (quihelper_popups.cpp) -----------------------------------
    static void showMessageBoxInfo(const QString &title, const QString &info, int closeSec = 0, bool exec = false);
    static void showMessageBoxWarning(const QString &title, const QString &info, int closeSec = 0, bool exec = false);
    static void showMessageBoxError(const QString &title, const QString &info, int closeSec = 0, bool exec = false);
    static int showMessageBoxQuestion(const QString &title, const QString &info);

    static void showTipBox2(const QString &title, const QString &tip, bool fullScreen = false, bool center = true,
                            int closeSec = 0);
    static void hideTipBox2();
    static void showTipBox(const QString &title, const QString &tip, bool fullScreen = false, bool center = true,
                           int closeSec = 0);
    static void hideTipBox();
    static void showSplashInfo(const QString &info, int infoFontSize = 0, int countDownFontSize = 0, int closeSec = 0,
                               bool showCountDown = false, bool exec = false);
    static void hideSplashInfo();
    static void showLoadingMovie(int size = 100, const QColor &color = QColor(49, 177, 190), int maxRadius = 10,
                                 int minRadius = 1, int count = 20, QWidget *parent = nullptr, bool noShow = false);
    static void hideLoadingMovie();

    // ---- Data conversion and check codes (quihelper_convert.cpp) ----------
    // Stateless or filled once: any thread. Data shorter than the bytes a
    // reader needs counts the missing bytes as 0.
    static QByteArray intToByte(int value);
    static QByteArray intToByteRec(int value);
    static QByteArray ushortToByte(quint16 value);
    static QByteArray ushortToByteRec(quint16 value);
    static int byteToInt(const QByteArray &data);
    static int byteToIntRec(const QByteArray &data);
    static unsigned int byteToUInt(const QByteArray &data);
    static unsigned int byteToUIntRec(const QByteArray &data);
    static int byteToUShort(const QByteArray &data);
    static int byteToUShortRec(const QByteArray &data);

    static QString decimalToStrBin1(int value);
    static QString decimalToStrBin2(int value);
    static QString decimalToStrHex(int value);
    static int strBinToDecimal(const QString &text);
    static int strDecimalToDecimal(const QString &text);
    static int strHexToDecimal(const QString &text);
    static QString strHexToStrBin(const QString &text);
    static QString getValue(quint8 value);
    static QString trimmed(const QString &text, int type);

    static QString byteArrayToHexStr(const QByteArray &data);
    static QByteArray hexStrToByteArray(const QString &text);
    static QString byteArrayToAsciiStr(const QByteArray &data);
    static QByteArray asciiStrToByteArray(const QString &text);

    static quint8 getCheckCode(const QByteArray &data);
    static quint8 getOrCode(const QByteArray &data);
    static QByteArray getCrcCode(const QByteArray &data);
    static void getFullData(QByteArray &data);
    static QString getXorEncryptDecrypt(const QString &text, char key);

    // ---- Files (quihelper_files.cpp) --------------------------------------
    // Dialogs on the GUI thread; the rest on any thread.
    static QString folderName(const QString &path);
    static QString getFileNameWithExtension(const QString &path);
    static bool isFileOpened(const QString &fileName);

    static bool copyFile(const QString &sourceFile, const QString &targetFile);
    static void deleteDirectory(const QString &path);
    static quint64 getDirFileSize(const QString &path);
    static void traverseFiles(const QString &path, QStringList &files);
    static QStringList getFolderFileNames(const QStringList &filter);

    static QString getOpenFileName(const QString &title = QString(), const QString &filter = QString(),
                                   const QString &dirName = QString(), QWidget *parent = nullptr, int width = 900,
                                   int height = 600);
    static QString getSaveFileName(const QString &title = QString(), const QString &filter = QString(),
                                   const QString &dirName = QString(), const QString &fileName = QString(),
                                   QWidget *parent = nullptr, int width = 900, int height = 600);
    static QString getExistingDirectory(const QString &dirName = QString(), bool native = false, int width = 900,
                                        int height = 600);
    static void initOpenFileDialog(const QString &acceptText, const QString &rejectText, const QString &lookInText,
                                   const QString &fileNameText, const QString &fileTypeText);

    static void writeInfo(const QString &info, bool enabled = false, const QString &folder = QStringLiteral("log"));
    static void writeError(const QString &info, bool enabled = false, const QString &folder = QStringLiteral("log"));

    // ---- Network (quihelper_network.cpp) ----------------------------------
    // Address text helpers on any thread; getHtml, download and ipLive run a
    // local event loop on a thread that has one.
    static bool isIP(const QString &ip);
    static quint32 ipv4StringToInt(const QString &ip);
    static QString ipv4IntToString(quint32 ip);
    static QString urlToIp(const QString &url);
    static QString getIP(const QString &text);
    static QStringList getLocalIPs();
    static QString getLocalIP();
    static QString getNetIP(const QString &html);
    static QByteArray getHtml(const QString &url, int timeout = 1000);
    static bool download(const QString &url, const QString &fileName, int timeout = 1000);
    static bool ipLive(const QString &ip, int port, int timeout = 1000);
    static bool isMac(const QString &mac);
    static bool isEmail(const QString &email);
    static bool isTel(const QString &tel);

    // ---- Miscellaneous (quihelper_misc.cpp, quihelper_misc_linux.cpp) -----
    // initTableView runs on the GUI thread; the others may run on any thread;
    // setSystemDateTime blocks its caller while the clock tool runs.

    // Whether an INI file looks sound: readable, not empty, no line "key=" with nothing after it.
    static bool checkIniFile(const QString &iniFile);

    // The fixed list of 15 chart colours, and their "#rrggbb" names in the same order.
    static QList<QColor> getColorList();
    static QStringList getColorNames();
    // An entry of the colour list picked uniformly at random.
    static QColor getRandColor();

    // min + k/100 * |max - min| for k from 0 to 99, from the generator seeded by initRand.
    static float getRandFloat(float min, float max);
    // count texts "x,y" with x in [baseX, baseX + rangeX) and y in [baseY, baseY + rangeY), 8 decimals.
    static QStringList getRandPoint(int count, float baseX, float baseY, float rangeX, float rangeY);
    // A random whole number between min and max, each end included as asked.
    static double getRandValue(int min, int max, bool containMin, bool containMax);
    // Maps oldValue from [oldMin, oldMax] onto [newMin, newMax] in integer arithmetic;
    // an empty old range maps everything onto newMin.
    static int getRangeValue(int oldMin, int oldMax, int oldValue, int newMin, int newMax);

    // A missing or empty database file is replaced by the resource ":/<application name>.db".
    static void initDb(const QString &dbFile);
    // A missing or empty target file is replaced by a copy of sourceFile.
    static void initFile(const QString &sourceFile, const QString &targetFile);

    // The common look and behaviour of the toolkit's table views.
    static void initTableView(QTableView *tableView, int rowHeight, bool headVisible, bool edit, bool stretchLast,
                              bool clickable);

    // Starts path with the user's session (autoRun) or stops doing so, through
    // the per-user autostart entry name.desktop; failures are not reported.
    static void runWithSystem(const QString &name, const QString &path, bool autoRun);

    // Sets the system clock; each part must be decimal digits, else nothing runs.
    static void setSystemDateTime(const QString &year, const QString &month, const QString &day,
                                  const QString &hour, const QString &min, const QString &sec);

    // UTF-8 text to GBK bytes and back; empty when the platform has no GBK codec.
    static QByteArray utf8ToGbk(const char *text);
    static QString gbkToUtf8(const char *data);

    // Whether a display adapter runs a driver other than a firmware/basic
    // framebuffer driver; name receives the adapter's name.
    static bool findVideoDriver(QString &name);

    // A new random UUID without braces.
    static QString getUuid();
    // The compiler and version that built the toolkit.
    static QString getCompilerString();
};

