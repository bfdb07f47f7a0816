// ipcquillet_showcase: the desktop program with a scripted user, for a
// machine without a display (scripts/desktop-demo.sh runs it under Xvfb) and
// for the end-to-end test. It runs the real program with its workers, waits
// until the table shows the cameras connected, saves a screenshot, checks
// them, applies an address plan with "Apply", waits until every checked row
// shows "SetIPSuccess" and an address of the plan, and saves a second
// screenshot. Every wait is bounded.
//
//   ipcquillet_showcase --out DIR --start A.B.C.D --cameras N [--wait-seconds S]
//
// Exit status 0 when every camera moved, 1 when a wait ran out, 2 for bad
// usage. Runs in the GUI thread; the workers run in their own threads.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device_table_view.h"
#include "frm_ipc_quillet.h"
#include "frm_ipc_quillet_form.h"
#include "param_template.h"
#include "program_main.h"
#include "quihelper.h"
#include "setup_lifecycle.h"
#include "worker_lifecycle.h"

namespace
{
constexpr int kColumnCheck = 0;
constexpr int kColumnIpAddress = 1;
constexpr int kColumnStatus = 2;
constexpr int kColumnSerialNumber = 9;
constexpr int kPollMs = 500;

struct Options {
    QString out;
    quint32 start = 0;
    int cameras = 0;
    int waitSeconds = 60;
};

void usage(FILE *to)
{
    std::fprintf(to, "usage: ipcquillet_showcase --out DIR --start A.B.C.D --cameras N [--wait-seconds S]\n");
}

bool parse(int argc, char **argv, Options &options, int &exitCode)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            exitCode = 0;
            return false;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ipcquillet_showcase: %s needs a value\n", argv[i]);
            exitCode = 2;
            return false;
        }
        const QString value = QString::fromLocal8Bit(argv[++i]);
        bool ok = true;
        if (arg == "--out") {
            options.out = value;
        } else if (arg == "--start") {
            ok = QUIHelper::isIP(value);
            options.start = QUIHelper::ipv4StringToInt(value);
        } else if (arg == "--cameras") {
            options.cameras = value.toInt(&ok);
            ok = ok && options.cameras >= 1 && options.cameras <= 250;
        } else if (arg == "--wait-seconds") {
            options.waitSeconds = value.toInt(&ok);
            ok = ok && options.waitSeconds >= 1 && options.waitSeconds <= 600;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "ipcquillet_showcase: bad value '%s' for %s\n", argv[i], argv[i - 1]);
            exitCode = 2;
            return false;
        }
    }
    if (options.out.isEmpty() || options.start == 0 || options.cameras == 0) {
        usage(stderr);
        exitCode = 2;
        return false;
    }
    return true;
}

QString cell(QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

void printRows(QAbstractItemModel *model)
{
    for (int row = 0; row < model->rowCount(); ++row)
        std::printf("  %-14s %-16s %s\n", qPrintable(cell(model, row, kColumnSerialNumber)),
                    qPrintable(cell(model, row, kColumnIpAddress)), qPrintable(cell(model, row, kColumnStatus)));
    std::fflush(stdout);
}

// The scripted user: a small state machine polled by a timer.
class Showcase : public QObject
{
  public:
    Showcase(const Options &options, FrmIpcQuillet *window) : options_(options), window_(window)
    {
        QDir().mkpath(options_.out);
        timer_.setInterval(kPollMs);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        clock_.start();
        timer_.start();
        std::printf("showcase: waiting for %d cameras to connect\n", options_.cameras);
        std::fflush(stdout);
    }

  private:
    QAbstractItemModel *model() const { return window_->deviceTable()->model(); }

    void save(const char *name)
    {
        const QString path = QDir(options_.out).filePath(QString::fromLatin1(name));
        const bool saved = window_->grab().save(path);
        std::printf("showcase: %s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    }

    void fail(const char *what)
    {
        std::printf("showcase: %s within %d s\n", what, options_.waitSeconds);
        printRows(model());
        save("failed.png");
        timer_.stop();
        QCoreApplication::exit(1);
    }

    void step()
    {
        if (!window_->isEnabled())
            return; // the start-up search is still settling
        if (phase_ == 0)
            waitForConnected();
        else
            waitForMoved();
    }

    void waitForConnected()
    {
        QAbstractItemModel *m = model();
        QStringList connected;
        for (int row = 0; row < m->rowCount(); ++row)
            if (cell(m, row, kColumnStatus).startsWith(QLatin1String("ConnectSucceed")))
                connected << cell(m, row, kColumnSerialNumber);
        if (connected.size() < options_.cameras) {
            if (clock_.elapsed() > options_.waitSeconds * 1000)
                fail("the cameras did not all connect");
            return;
        }
        std::printf("showcase: %d cameras connected\n", int(connected.size()));
        printRows(m);
        save("1-table-connected.png");
        serials_ = connected.mid(0, options_.cameras);
        for (int row = 0; row < m->rowCount(); ++row)
            m->setData(m->index(row, kColumnCheck),
                       serials_.contains(cell(m, row, kColumnSerialNumber)) ? Qt::Checked : Qt::Unchecked,
                       Qt::CheckStateRole);
        window_->deviceTable()->emitCheckedRowCount();
        KNetPara &plan = paramTemplate().network;
        plan.mode = 0;
        plan.dhcp = 0;
        plan.ip = options_.start;
        plan.netmask = QUIHelper::ipv4StringToInt(QStringLiteral("255.255.255.0"));
        plan.gateway = (options_.start & 0xFFFFFF00u) | 0xFEu;
        plan.dns = plan.gateway;
        std::printf("showcase: Apply IP from %s to %d cameras\n",
                    qPrintable(QUIHelper::ipv4IntToString(options_.start)), int(serials_.size()));
        std::fflush(stdout);
        window_->form()->btnApplyIpAddr->click();
        phase_ = 1;
        clock_.restart();
    }

    void waitForMoved()
    {
        QAbstractItemModel *m = model();
        int moved = 0;
        for (int row = 0; row < m->rowCount(); ++row) {
            if (!serials_.contains(cell(m, row, kColumnSerialNumber)))
                continue;
            const quint32 address = QUIHelper::ipv4StringToInt(cell(m, row, kColumnIpAddress));
            const bool inPlan = address >= options_.start && address < options_.start + quint32(serials_.size());
            if (inPlan && cell(m, row, kColumnStatus).contains(QLatin1String("SetIPSuccess")))
                ++moved;
        }
        if (moved < serials_.size()) {
            if (clock_.elapsed() > options_.waitSeconds * 1000)
                fail("not every camera showed SetIPSuccess and its new address");
            return;
        }
        std::printf("showcase: every camera moved\n");
        printRows(m);
        save("2-set-ip-finished.png");
        timer_.stop();
        QCoreApplication::exit(0);
    }

    Options options_;
    FrmIpcQuillet *window_;
    QTimer timer_;
    QElapsedTimer clock_;
    int phase_ = 0;
    QStringList serials_;
};

// The GL driver that Qt's X11 platform loads through GLX is unloaded when
// the X connection closes, before LeakSanitizer checks at exit. What the
// driver keeps in its own globals for the life of the process then has
// nothing left pointing at it and is reported as a leak of no library
// ("<unknown module>"), now and then. Every library loaded when the run ends
// stays loaded until the process ends, so the check still sees the driver's
// globals, and a leak it does report names its library.
void keepLoadedLibrariesUntilExit()
{
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &paths);
    for (const std::string &path : paths)
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace

// Qt's X11 platform keeps a D-Bus connection buffer for the life of the
// process; LeakSanitizer would report it at exit.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char *argv[])
{
    Options options;
    int exitCode = 0;
    if (!parse(argc, argv, options, exitCode))
        return exitCode;
    registerSetupWorkerParts();
    registerDeviceWorkerParts();
    FrmIpcQuillet *window = nullptr;
    std::unique_ptr<Showcase> showcase;
    int loopResult = 1;
    ProgramHooks hooks;
    hooks.makeMainWindow = [&window] {
        window = new FrmIpcQuillet;
        return window;
    };
    hooks.afterStart = [&] { showcase = std::make_unique<Showcase>(options, window); };
    hooks.beforeExit = [&](int result) {
        keepLoadedLibrariesUntilExit();
        showcase.reset();
        loopResult = result;
    };
    runProgram(argc, argv, hooks);
    return loopResult == 0 ? 0 : 1;
}
