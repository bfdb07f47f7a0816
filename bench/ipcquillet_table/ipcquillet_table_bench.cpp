// Device table refresh benchmark: N fake cameras in the device registry, a
// shown table (offscreen unless a display is given), and the GUI-thread CPU
// time (wall time on a loaded machine measures the wait for a core)
// of the refresh the table runs once a second. Figures:
//   first      the refresh that appends every row
//   steady     a refresh where nothing changed (median and worst of R runs)
//   changed    a refresh where every camera's status changed
//   paint      the event processing (layout, painting) after a refresh
//   messages   one command message for every camera (setRowMessage), total
//   baseline   copying every camera's search record once (the least a
//              refresh must read)
// Usage: ipcquillet_table_bench [cameras=2000] [refreshes=20]
// Target: one refresh of 2000 cameras within 10 ms.

#include <QApplication>
#include <QHeaderView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "device_registry.h"
#include "device_table_view.h"
#include "fake_net_device.h"
#include "standard_table_model.h"

namespace
{

// GUI-thread CPU time: on a shared, loaded machine wall time mostly measures
// the wait for a core.
class ThreadTimer
{
  public:
    void start() { start_ = now(); }
    void restart() { start_ = now(); }
    double ms() const { return (now() - start_) / 1e6; }

  private:
    static double now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    }
    double start_ = 0;
};

double msSince(const ThreadTimer &timer)
{
    return timer.ms();
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures summarize(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    Figures f;
    if (!samples.empty()) {
        f.median = samples[samples.size() / 2];
        f.worst = samples.back();
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cameras = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int refreshes = argc > 2 ? std::atoi(argv[2]) : 20;
    if (cameras < 1 || refreshes < 1) {
        std::fprintf(stderr, "usage: %s [cameras>=1] [refreshes>=1]\n", argv[0]);
        return 2;
    }

    QList<QSharedPointer<FakeNetDevice>> fakes;
    for (int i = 0; i < cameras; ++i) {
        auto fake = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 1, 2);
        KDevSrchUserData record = fake->getUserData();
        const QByteArray sn = QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
        const QByteArray ip = QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255).toUtf8();
        camwire::setFieldText(record.SerialNo, sn.constData());
        camwire::setFieldText(record.Address, ip.constData());
        camwire::setFieldText(record.DeviceModel, "IPC-3612");
        camwire::setFieldText(record.SoftwareVersion, "V2.14.7");
        camwire::setFieldText(record.MAC, "00:11:22:33:44:55");
        camwire::setFieldText(record.CloudID, sn.constData());
        fake->setUserData(record);
        fake->setConnectStatus(ChannelConnected);
        fakes.append(fake);
        DeviceRegistry::insert(QString::fromUtf8(sn), FakeNetDevice::makeHandle(fake));
    }

    DeviceTableView view;
    view.resize(1600, 900);
    view.show();
    QApplication::processEvents();

    ThreadTimer timer;
    timer.start();
    view.onUpdateTable();
    const double first = msSince(timer);
    timer.restart();
    QApplication::processEvents();
    const double firstPaint = msSince(timer);

    // Sorted by address, as users usually look at it.
    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder);
    QApplication::processEvents();

    std::vector<double> steady;
    std::vector<double> paint;
    for (int r = 0; r < refreshes; ++r) {
        timer.restart();
        view.onUpdateTable();
        steady.push_back(msSince(timer));
        timer.restart();
        QApplication::processEvents();
        paint.push_back(msSince(timer));
    }

    std::vector<double> changed;
    for (int r = 0; r < refreshes; ++r) {
        const KChannelStatus status = (r % 2) == 0 ? ChannelClosed : ChannelConnected;
        for (const auto &fake : qAsConst(fakes))
            fake->setConnectStatus(status);
        timer.restart();
        view.onUpdateTable();
        changed.push_back(msSince(timer));
        QApplication::processEvents();
    }

    timer.restart();
    for (int i = 0; i < cameras; ++i)
        view.setRowMessage(QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("Upgrading 42%"));
    const double messages = msSince(timer);

    const QHash<QString, DevicePtr> all = DeviceRegistry::all();
    timer.restart();
    unsigned checksum = 0;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        checksum += unsigned(it.value()->getUserData().Address[0]);
    const double baseline = msSince(timer);

    const Figures s = summarize(steady);
    const Figures c = summarize(changed);
    const Figures p = summarize(paint);
    std::printf("device table refresh, %d cameras, %d refreshes (GUI-thread CPU time, ms)\n", cameras, refreshes);
    std::printf("  first refresh (append all)   %8.2f   paint after it %8.2f\n", first, firstPaint);
    std::printf("  steady refresh   median %8.2f   worst %8.2f\n", s.median, s.worst);
    std::printf("  changed refresh  median %8.2f   worst %8.2f\n", c.median, c.worst);
    std::printf("  paint after      median %8.2f   worst %8.2f\n", p.median, p.worst);
    std::printf("  %d command messages          %8.2f   (%.1f us each)\n", cameras, messages,
                messages * 1000.0 / cameras);
    std::printf("  baseline: copy every record   %8.2f   (checksum %u)\n", baseline, checksum);
    std::printf("  target: one refresh <= 10 ms: steady %s, changed %s\n", s.median <= 10.0 ? "met" : "NOT met",
                c.median <= 10.0 ? "met" : "NOT met");
    DeviceRegistry::clearForTest();
    return 0;
}
