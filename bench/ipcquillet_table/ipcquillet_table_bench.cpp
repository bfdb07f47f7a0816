// Device table benchmark: N fake cameras in the device registry, a shown
// table (offscreen unless a display is given) with its model and both
// proxies, and the GUI-thread CPU time (wall time on a loaded machine
// measures the wait for a core) of what the user waits for:
//   first fill   the refresh that appends every row, and the paint after it
//   sort IP      a click on the IP Address header (both proxies sort)
//   sort SN      a click on the SN header, the same work on plain texts
//   filter       a filter text typed and cleared (the clear sorts again)
//   steady       a refresh where nothing changed
//   changed      a refresh where every camera's status changed, and the
//                paint after it
//   messages     one command message for every camera (setRowMessage)
//   baseline     copying every camera's search record once (the least a
//                refresh must read)
// Each figure is min / median / max over the runs; the sizes of one run are
// measured one after the other (interleaved), so a burst of load touches
// every size alike. Prints figures beside the goals; run by hand, not a test.
// Pin it for steadier figures: taskset -c 2 ipcquillet_table_bench ...
// Usage: ipcquillet_table_bench [sizes=2000,8000] [runs=5] [refreshes=20]

#include <QApplication>
#include <QHeaderView>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "device_registry.h"
#include "device_table_view.h"
#include "fake_net_device.h"
#include "standard_table_model.h"

namespace
{

// GUI-thread CPU time: on a shared, loaded machine wall time mostly measures
// the wait for a core.
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <typename F> double timeMs(F &&work)
{
    const double start = threadMs();
    work();
    return threadMs() - start;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> samples)
{
    Spread s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.min = samples.front();
    s.median = samples[samples.size() / 2];
    s.max = samples.back();
    return s;
}

// Samples of one figure, by name and size.
using Samples = std::map<std::string, std::vector<double>>;

QString serialOf(int i)
{
    return QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0'));
}

QList<QSharedPointer<FakeNetDevice>> makeCameras(int count)
{
    QList<QSharedPointer<FakeNetDevice>> fakes;
    for (int i = 0; i < count; ++i) {
        auto fake = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 1, 2);
        KDevSrchUserData record = fake->getUserData();
        const QByteArray sn = serialOf(i).toUtf8();
        // Addresses in an order of their own, unlike the serial numbers', so
        // that neither sort finds the rows already in order.
        const int host = int((unsigned(i) * 2654435761u) % 16777216u);
        const QByteArray ip =
            QStringLiteral("10.%1.%2.%3").arg(host >> 16).arg((host >> 8) & 255).arg(host & 255).toUtf8();
        camwire::setFieldText(record.SerialNo, sn.constData());
        camwire::setFieldText(record.Address, ip.constData());
        camwire::setFieldText(record.DeviceModel, "IPC-3612");
        camwire::setFieldText(record.SoftwareVersion, "V2.14.7");
        camwire::setFieldText(record.MAC, "00:11:22:33:44:55");
        camwire::setFieldText(record.CloudID, sn.constData());
        fake->setUserData(record);
        fake->setConnectStatus(ChannelConnected);
        fakes.append(fake);
    }
    return fakes;
}

void measureOnce(const QList<QSharedPointer<FakeNetDevice>> &fakes, int cameras, int refreshes, Samples &out)
{
    DeviceRegistry::clearForTest();
    for (int i = 0; i < cameras; ++i) {
        fakes.at(i)->setConnectStatus(ChannelConnected);
        DeviceRegistry::insert(serialOf(i), FakeNetDevice::makeHandle(fakes.at(i)));
    }
    const std::string size = std::to_string(cameras);
    auto add = [&out, &size](const char *name, double ms) { out[std::string(name) + "@" + size].push_back(ms); };

    DeviceTableView view;
    view.resize(1600, 900);
    view.show();
    QApplication::processEvents();

    add("first fill", timeMs([&] { view.onUpdateTable(); }));
    add("first paint", timeMs([] { QApplication::processEvents(); }));

    QHeaderView *header = view.horizontalHeader();
    header->setSortIndicator(ColumnSerialNumber, Qt::AscendingOrder);
    QApplication::processEvents();
    add("sort IP", timeMs([&] { header->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder); }));
    QApplication::processEvents();
    add("sort SN", timeMs([&] { header->setSortIndicator(ColumnSerialNumber, Qt::AscendingOrder); }));
    QApplication::processEvents();
    header->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder);
    QApplication::processEvents();
    add("filter", timeMs([&] {
            view.setFilterText(QStringLiteral("10.1"));
            view.setFilterText(QString());
        }));
    QApplication::processEvents();

    for (int r = 0; r < refreshes; ++r) {
        add("steady", timeMs([&] { view.onUpdateTable(); }));
        QApplication::processEvents();
    }
    for (int r = 0; r < refreshes; ++r) {
        const KChannelStatus status = (r % 2) == 0 ? ChannelClosed : ChannelConnected;
        for (int i = 0; i < cameras; ++i)
            fakes.at(i)->setConnectStatus(status);
        add("changed", timeMs([&] { view.onUpdateTable(); }));
        add("changed paint", timeMs([] { QApplication::processEvents(); }));
    }

    add("messages", timeMs([&] {
            for (int i = 0; i < cameras; ++i)
                view.setRowMessage(serialOf(i), QStringLiteral("Upgrading 42%"));
        }));

    const QHash<QString, DevicePtr> all = DeviceRegistry::all();
    unsigned checksum = 0;
    add("baseline", timeMs([&] {
            for (auto it = all.cbegin(); it != all.cend(); ++it)
                checksum += unsigned(it.value()->getUserData().Address[0]);
        }));
    if (checksum == 1)
        std::printf(" ");
}

void printRow(const Samples &samples, const char *name, int cameras, const char *goal)
{
    const auto it = samples.find(std::string(name) + "@" + std::to_string(cameras));
    if (it == samples.end())
        return;
    const Spread s = spreadOf(it->second);
    std::printf("  %-14s %9.2f %9.2f %9.2f   %s\n", name, s.min, s.median, s.max, goal);
}

double medianOf(const Samples &samples, const char *name, int cameras)
{
    const auto it = samples.find(std::string(name) + "@" + std::to_string(cameras));
    return it == samples.end() ? 0.0 : spreadOf(it->second).median;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: %s [sizes=2000,8000] [runs=5] [refreshes=20]\n", argv[0]);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    const QStringList sizeTexts =
        QString::fromLocal8Bit(argc > 1 ? argv[1] : "2000,8000").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &text : sizeTexts) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 1) {
            std::fprintf(stderr, "bad size: %s\nusage: %s [sizes=2000,8000] [runs=5] [refreshes=20]\n",
                         qUtf8Printable(text), argv[0]);
            return 2;
        }
        sizes.push_back(size);
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int refreshes = argc > 3 ? std::atoi(argv[3]) : 20;
    if (sizes.empty() || runs < 1 || refreshes < 1) {
        std::fprintf(stderr, "usage: %s [sizes=2000,8000] [runs>=1] [refreshes>=1]\n", argv[0]);
        return 2;
    }

    const int largest = *std::max_element(sizes.begin(), sizes.end());
    const QList<QSharedPointer<FakeNetDevice>> fakes = makeCameras(largest);
    Samples samples;
    for (int run = 0; run < runs; ++run) {
        for (int cameras : sizes)
            measureOnce(fakes, cameras, refreshes, samples);
    }

    std::printf("device table, %d runs, %d refreshes per run (GUI-thread CPU time, ms: min / median / max)\n", runs,
                refreshes);
    for (int cameras : sizes) {
        const double sortSn = medianOf(samples, "sort SN", cameras);
        const double sortIp = medianOf(samples, "sort IP", cameras);
        const double steadyGoal = 0.5e-3 * cameras;
        char sortGoal[96];
        std::snprintf(sortGoal, sizeof sortGoal, "goal <= 1.5 x sort SN: %.2f x, %s",
                      sortSn > 0 ? sortIp / sortSn : 0.0, sortIp <= 1.5 * sortSn ? "met" : "NOT met");
        char steadyText[96];
        std::snprintf(steadyText, sizeof steadyText, "goal <= %.2f (1 ms per 2000 rows): %s", steadyGoal,
                      medianOf(samples, "steady", cameras) <= steadyGoal ? "met" : "NOT met");
        char fillText[96];
        const double fill = medianOf(samples, "first fill", cameras);
        std::snprintf(fillText, sizeof fillText, "%.2f us per row; goal <= 60 ms at 8000 rows (%.2f here): %s",
                      fill * 1000.0 / cameras, 60.0 * cameras / 8000.0,
                      fill <= 60.0 * cameras / 8000.0 ? "met" : "NOT met");
        std::printf("%d cameras            min    median       max\n", cameras);
        printRow(samples, "first fill", cameras, fillText);
        printRow(samples, "first paint", cameras, "");
        printRow(samples, "sort IP", cameras, sortGoal);
        printRow(samples, "sort SN", cameras, "");
        printRow(samples, "filter", cameras, "type a filter, clear it (sorts again)");
        printRow(samples, "steady", cameras, steadyText);
        printRow(samples, "changed", cameras, "every status changed");
        printRow(samples, "changed paint", cameras, "paint after it");
        printRow(samples, "messages", cameras, "one message per camera");
        printRow(samples, "baseline", cameras, "copy every record once");
    }
    if (sizes.size() > 1) {
        const int small = *std::min_element(sizes.begin(), sizes.end());
        const double a = medianOf(samples, "first fill", small);
        const double b = medianOf(samples, "first fill", largest);
        if (a > 0 && b > 0 && largest > small) {
            const double exponent = std::log(b / a) / std::log(double(largest) / small);
            std::printf("first fill grows as n^%.2f from %d to %d rows (goal: linear, about n^1.0)\n", exponent, small,
                        largest);
        }
    }
    DeviceRegistry::clearForTest();
    return 0;
}
