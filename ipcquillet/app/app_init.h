#pragma once
// The program's bootstrap object: initialises the process (curl, event
// filter, codec, font, logging, settings files, style sheet, translations,
// idle cursor, crash reports, build information, device passwords), starts
// and stops the workers through the lifecycle list (app_lifecycle.h), and
// writes the settings and passwords back at exit.
//
// Threads: GUI thread only. Instance() may be called from any thread.
#include <QObject>
#include <QTranslator>

class QTimer;

class AppInit : public QObject
{
    Q_OBJECT

  public:
    static AppInit *Instance();

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool isCursorHidden() const { return cursorHidden_; }

  public slots:
    void init();
    // Sets the architecture and version texts, then starts the registered
    // workers and services (which read them).
    void start();
    // Stops them again (connected to QCoreApplication::aboutToQuit).
    void stop();
    // Writes setup.ini, printer.ini and the password cache back.
    void deinit();
    void checkCursor();
    void initLanguage();

  private:
    AppInit();

    void initLogger();
    void initCursorTimerAndCrashHandler();
    void printProgramInfo();
    void loadDevicePasswords();
    void saveDevicePasswords();

    bool cursorHidden_ = false;
    bool curlInitialised_ = false;
    QTranslator appTranslator_;
    QTranslator toolkitTranslator_;
    QTranslator qtTranslator_;
    QTimer *cursorTimer_ = nullptr;
};

// Reads a style-sheet file (the bytes before a first NUL, as UTF-8) and
// applies it to the application; a file that does not open changes nothing.
void loadStyleSheet(const QString &path);

// "yyyy-MM-dd hh:mm:ss" of the compiler's build date and time text
// ("Mmm dd yyyy", "hh:mm:ss"); empty when they do not read.
QString buildStampText(const char *date, const char *time);
