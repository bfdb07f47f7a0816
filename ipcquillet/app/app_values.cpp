/*
 * Defines the program-wide values with the defaults that hold until start-up or the live preview
 * changes them.
 */
#include "app_values.h"

QString appName = QStringLiteral("IPCQuillet");
QString appArch = QStringLiteral("x64");
QString appVersionText;
QString licensesPath;
QString uiFontFamily = QStringLiteral("Microsoft Yahei");
int uiFontPixelSize = 12;
QString styleSheetPath = QStringLiteral(":/ipcquillet.css");
QString currentStyleSheet;
QString loadingMovieColor = QStringLiteral("#f5252c");
QString tableDelegateColor = QStringLiteral("#1d2a3d");
// Starts at load time, so idle time counts even before the first mouse move.
QDateTime lastActivityTime = QDateTime::currentDateTime();
bool cursorAutoHide = false;
// The check needs more than 3 whole seconds, so it hides the cursor at 4; zero or less turns
// hiding off.
int cursorIdleSeconds = 3;

const QString labelCaptionSnZh = QString::fromUtf8("序列号:");
const QString labelCaptionSnEn = QStringLiteral("SN:");
const QString labelCaptionModelZh = QString::fromUtf8("产品型号:");
const QString labelCaptionModelEn = QStringLiteral("Model:");
const QString labelCaptionMacZh = QString::fromUtf8("物理地址:");
const QString labelCaptionMacEn = QStringLiteral("MAC:");
