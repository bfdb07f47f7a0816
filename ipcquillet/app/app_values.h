#pragma once
// Program-wide values: names, colours, paths and the idle-cursor state that
// the program's windows and workers read. They exist before main() runs.
//
// Threads: the GUI thread writes them (AppInit at start, the live preview for
// cursorAutoHide); other threads only read the texts that never change after
// start (appName, appArch, appVersionText).
#include <QDateTime>
#include <QString>

extern QString appName;            // "IPCQuillet", given to the update client
extern QString appArch;            // "x64"
extern QString appVersionText;     // "V" and the application version, set by AppInit::start
extern QString licensesPath;       // application folder + "/Open Source Software Licenses"
extern QString uiFontFamily;       // family of the application font
extern int uiFontPixelSize;        // pixel size of the application font
extern QString styleSheetPath;     // ":/ipcquillet.css"
extern QString currentStyleSheet;  // path last given to loadStyleSheet
extern QString loadingMovieColor;  // "#f5252c"
extern QString tableDelegateColor; // "#1d2a3d"
extern QDateTime lastActivityTime; // last mouse movement anywhere in the application
extern bool cursorAutoHide;        // the idle cursor may be hidden (live preview, full screen)
extern int cursorIdleSeconds;      // idle time after which the cursor is hidden

// Captions of the serial number, model and MAC lines of a printed label.
extern const QString labelCaptionSnZh;
extern const QString labelCaptionSnEn;
extern const QString labelCaptionModelZh;
extern const QString labelCaptionModelEn;
extern const QString labelCaptionMacZh;
extern const QString labelCaptionMacEn;

// The event-loop result that asks main() to start the program again.
constexpr int kRestartExitCode = 773;
