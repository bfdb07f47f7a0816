/*
 * Sets up a main-window test and drives the window through its own widgets. SetUp puts
 * process-wide state (settings, registry, parameter template, prompts, search calls) into a known
 * condition, and TearDown takes the window down and clears the registry. In between, a test adds
 * fake devices, makes the window, checks rows and clicks buttons by object name. Devices go in
 * before makeWindow(), because the table fills itself from the registry.
 */
#include "main_window_fixture.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QPushButton>

#include "device_registry.h"
#include "device_table_view.h"
#include "param_template_defaults.h"
#include "search_worker_calls.h"
#include "setup_config.h"

namespace
{
constexpr int kColumnCheck = 0;
constexpr int kColumnSerialNumber = 9;

// The cut is counted in UTF-8 bytes, not characters, and leaves one byte for the terminator that
// the zero fill provides: a 16-byte field takes at most 15 bytes of text.
void copyText(char *field, size_t size, const QString &text)
{
    const QByteArray bytes = text.toUtf8().left(int(size) - 1);
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}
} // namespace

HubRecorder::HubRecorder()
{
    // Passing this as the context object ends the connection when the recorder is destroyed, so
    // the lambda cannot append to a dead list.
    connect(IPCEvent::Instance(), &IPCEvent::sig_sendCommand2, this,
            [this](SetupCommand cmd, const QVariant &a1, const QVariant &a2, const QVariant &a3) {
                sent.append({cmd, a1, a2, a3});
            });
}

void MainWindowTest::SetUp()
{
    // No test talks to the machine's system bus: the power watch stays off.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ipcquillet-test-bus");
    IPCEvent::registerMetaTypes();
    SetupConfig::resetToDefaults();
    SetupConfig::autoSearch = 0;
    SetupConfig::language = 1;
    DeviceRegistry::clearForTest();
    resetParamTemplate();
    MainWindowPrompts::install(&prompts);
    SearchWorkerCalls::searchOnce() = [] {};
    SearchWorkerCalls::ipcRebootedOrReseted() = [](const QString &) {};
    hub = std::make_unique<HubRecorder>();
}

void MainWindowTest::TearDown()
{
    // The window is destroyed first, while the prompts, the hub recorder and the fakes are still
    // there for its destructor to reach.
    window.reset();
    hub.reset();
    MainWindowPrompts::install(nullptr);
    DeviceRegistry::clearForTest();
    fakes.clear();
}

void MainWindowTest::addDevice(const QString &sn, State state, const QString &qr, const QString &cloudId,
                               const QString &mac)
{
    auto fake = QSharedPointer<FakeNetDevice>::create(TransportMerc, 1, 1);
    switch (state) {
    case State::Connected:
        fake->setConnected(true);
        break;
    case State::Offline:
        fake->setConnected(false);
        break;
    case State::Upgrading:
        fake->setConnectStatus(ChannelUpgrading);
        break;
    }
    const QSharedPointer<KNetDevice> device = FakeNetDevice::makeHandle(fake);
    KDevSrchUserData record = device->getUserData();
    copyText(record.SerialNo, sizeof(record.SerialNo), sn);
    copyText(record.P2PQRCode, sizeof(record.P2PQRCode), qr);
    copyText(record.CloudID, sizeof(record.CloudID), cloudId);
    copyText(record.MAC, sizeof(record.MAC), mac);
    copyText(record.Address, sizeof(record.Address), QStringLiteral("198.18.7.1"));
    device->setUserData(record);
    DeviceRegistry::insert(sn, device);
    // The registry holds the handle and the map keeps the fake behind it, so a test can change the
    // device's state later by serial number.
    fakes[sn] = fake;
}

void MainWindowTest::makeWindow()
{
    window = std::make_unique<FrmIpcQuillet>();
    // The table reads the registry when its refresh starts.
    QCoreApplication::processEvents();
}

void MainWindowTest::checkRows(const QStringList &serialNumbers)
{
    QAbstractItemModel *model = window->deviceTable()->model();
    ASSERT_NE(model, nullptr);
    QStringList found;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString sn = model->index(row, kColumnSerialNumber).data().toString();
        // Rows not in the list are unchecked, so each call sets the whole selection and does not
        // add to an earlier one.
        const bool wanted = serialNumbers.contains(sn);
        model->setData(model->index(row, kColumnCheck), wanted ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        if (wanted)
            found << sn;
    }
    ASSERT_EQ(found.size(), serialNumbers.size()) << "rows missing from the table";
}

void MainWindowTest::click(const char *buttonName)
{
    // A failed assertion returns from this helper only, not from the test that called it. Qt
    // ignores click() on a disabled button.
    auto *button = window->findChild<QPushButton *>(QString::fromLatin1(buttonName));
    ASSERT_NE(button, nullptr) << buttonName;
    button->click();
}
