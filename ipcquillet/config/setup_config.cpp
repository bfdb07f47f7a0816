/*
 * Loads the [Setup] group of an INI file into static members and writes most of them back. Loading
 * converts values, limits two of them to a range, applies a one-time step for files with an old
 * ConfigVersion and finally copies stream to startStream. Saving goes through the same file check
 * and leaves keys it does not set as they are in the file. The atomic members can be read in one
 * thread while another writes them; the plain integers and strings have no such protection.
 */
#include "setup_config.h"

#include "config_files.h"
#include "settings_file_check.h"

#include <QSettings>
#include <QTextCodec>

namespace
{
// A real camera's burn reports progress every few seconds; minutes without a
// change mean it will not finish.
constexpr int kDefaultBurnStallLimit = 300;
// Bounds for BurnStallLimit from the file: 10 becomes 30 and 100000 becomes 86400.
constexpr int kMinBurnStallLimit = 30;
constexpr int kMaxBurnStallLimit = 86400;
} // namespace

// resetToDefaults repeats these initial values, so a change here must be made there too.
int SetupConfig::language = 0;
int SetupConfig::stream = 0;
std::atomic<int> SetupConfig::startStream{0};
std::atomic<int> SetupConfig::autoSearch{0};
std::atomic<int> SetupConfig::enableBCSearch{0};
int SetupConfig::hardwareAcceleration = 0;
std::atomic<int> SetupConfig::reconnectInterval{30};
int SetupConfig::showEraseCustom = 0;
QString SetupConfig::upgradeFilePath;
QString SetupConfig::configFilePath;
QString SetupConfig::customFilePath;
std::atomic<int> SetupConfig::enableFactoryTest{0};
int SetupConfig::showFullModel = 0;
// On before a file is read, yet a [Setup] group without AutoCheckUpgrade turns it off, because the
// loader's fallback is 0.
int SetupConfig::autoCheckUpgrade = 1;
std::atomic<int> SetupConfig::syncSystemTime{0};
int SetupConfig::videoLostTimeout = 1500;
int SetupConfig::videoQualityHigh = 0;
int SetupConfig::configVersion = 0;
int SetupConfig::burnStallLimit = kDefaultBurnStallLimit;

namespace
{
// Bounds for VideoLostTimeout from the file: 50 becomes 100 and 20000 becomes 10000.
constexpr int kMinVideoLostTimeout = 100;
constexpr int kMaxVideoLostTimeout = 10000;
const char *const kGroup = "Setup";

// Call this right after constructing the QSettings object, before any key is accessed, or text
// could be decoded with another codec.
void openSettings(QSettings &settings)
{
    settings.setIniCodec(QTextCodec::codecForName("utf-8"));
}

// The key is looked up in the group open at the time, so the caller must have called beginGroup.
// The fallback serves absent keys only.
int readInt(const QSettings &settings, const char *key, int fallback)
{
    // A value that does not convert reads as 0.
    return settings.value(QLatin1String(key), fallback).toInt();
}
} // namespace

void SetupConfig::resetToDefaults()
{
    language = 0;
    stream = 0;
    startStream = 0;
    autoSearch = 0;
    enableBCSearch = 0;
    hardwareAcceleration = 0;
    reconnectInterval = 30;
    showEraseCustom = 0;
    upgradeFilePath.clear();
    configFilePath.clear();
    customFilePath.clear();
    enableFactoryTest = 0;
    showFullModel = 0;
    autoCheckUpgrade = 1;
    syncSystemTime = 0;
    videoLostTimeout = 1500;
    videoQualityHigh = 0;
    configVersion = 0;
    burnStallLimit = kDefaultBurnStallLimit;
}

void loadSetupConfig(const QString &path)
{
    const QString file = absoluteConfigPath(path);
    if (!acceptOrSetAsideSettingsFile(file)) {
        // The early return must set startStream as well, so that it equals stream however the load
        // ends.
        SetupConfig::startStream = SetupConfig::stream;
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    openSettings(settings);
    // Without the group the members keep their values; the fallbacks below apply only to keys
    // missing from an existing group. AutoSearch shows the difference: 0 in the first case after a
    // fresh start, 1 in the second.
    if (settings.childGroups().contains(QLatin1String(kGroup), Qt::CaseSensitive)) {
        settings.beginGroup(QLatin1String(kGroup));
        // Only the exact text "en_us" selects 1; other text, including "EN_US", gives 0.
        SetupConfig::language =
            settings.value(QStringLiteral("Language"), QStringLiteral("zh_cn")).toString() == QLatin1String("en_us")
                ? 1
                : 0;
        SetupConfig::stream = readInt(settings, "Stream", 0);
        SetupConfig::autoSearch = readInt(settings, "AutoSearch", 1);
        SetupConfig::enableBCSearch = readInt(settings, "EnableBCSearch", 0);
        // Set to 0 whatever the file says, and not written by saveSetupConfig.
        SetupConfig::hardwareAcceleration = 0;
        SetupConfig::reconnectInterval = readInt(settings, "ReconnectInterval", 30);
        SetupConfig::showEraseCustom = readInt(settings, "ShowEraseCustom", 0);
        SetupConfig::upgradeFilePath = settings.value(QStringLiteral("UpgradeFilePath")).toString();
        SetupConfig::configFilePath = settings.value(QStringLiteral("ConfigFilePath")).toString();
        SetupConfig::customFilePath = settings.value(QStringLiteral("CustomFilePath")).toString();
        SetupConfig::enableFactoryTest = readInt(settings, "EnableFactoryTest", 0);
        SetupConfig::showFullModel = readInt(settings, "ShowFullModel", 0);
        SetupConfig::autoCheckUpgrade = readInt(settings, "AutoCheckUpgrade", 0);
        SetupConfig::syncSystemTime = readInt(settings, "SyncSystemTime", 0);
        // The bound also catches text that does not convert: "abc" reads as 0 and ends up as 100.
        SetupConfig::videoLostTimeout =
            qBound(kMinVideoLostTimeout, readInt(settings, "VideoLostTimeout", 1500), kMaxVideoLostTimeout);
        SetupConfig::videoQualityHigh = readInt(settings, "VideoQualityHigh", 0);
        SetupConfig::configVersion = readInt(settings, "ConfigVersion", 0);
        SetupConfig::burnStallLimit =
            qBound(kMinBurnStallLimit, readInt(settings, "BurnStallLimit", kDefaultBurnStallLimit), kMaxBurnStallLimit);
        // A missing ConfigVersion reads as 0 and lands here too. This must follow the read of
        // AutoCheckUpgrade to override it. Once version 1 is saved, the step is skipped and the
        // stored choice counts.
        if (SetupConfig::configVersion < 1) {
            // Versions before the first ConfigVersion checked for updates
            // without asking; start with the check off.
            SetupConfig::configVersion = 1;
            SetupConfig::autoCheckUpgrade = 0;
        }
        settings.endGroup();
    }
    // A snapshot: later changes to stream do not reach startStream until the next load.
    SetupConfig::startStream = SetupConfig::stream;
}

void saveSetupConfig(const QString &path)
{
    // QSettings reads the file again before it writes it back.
    const QString file = absoluteConfigPath(path);
    // When a refused file was moved aside this returns true, and the save then creates a new file.
    if (!acceptOrSetAsideSettingsFile(file)) {
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    openSettings(settings);
    settings.beginGroup(QLatin1String(kGroup));
    // The reverse of the loader's mapping; values other than 1 are written as "zh_cn".
    settings.setValue(QStringLiteral("Language"),
                      SetupConfig::language == 1 ? QStringLiteral("en_us") : QStringLiteral("zh_cn"));
    settings.setValue(QStringLiteral("AutoSearch"), SetupConfig::autoSearch.load());
    settings.setValue(QStringLiteral("EnableBCSearch"), SetupConfig::enableBCSearch.load());
    settings.setValue(QStringLiteral("ReconnectInterval"), SetupConfig::reconnectInterval.load());
    settings.setValue(QStringLiteral("Stream"), SetupConfig::stream);
    settings.setValue(QStringLiteral("UpgradeFilePath"), SetupConfig::upgradeFilePath);
    settings.setValue(QStringLiteral("ConfigFilePath"), SetupConfig::configFilePath);
    settings.setValue(QStringLiteral("CustomFilePath"), SetupConfig::customFilePath);
    // Hand-edited switches: whatever the file holds now is kept.
    SetupConfig::showEraseCustom = readInt(settings, "ShowEraseCustom", 0);
    // Writing the value back adds the key with 0 when the file lacks it, so it can be found for
    // editing. A change made to the member in memory is lost, because the file's value has just
    // replaced it.
    settings.setValue(QStringLiteral("ShowEraseCustom"), SetupConfig::showEraseCustom);
    SetupConfig::showFullModel = readInt(settings, "ShowFullModel", 0);
    settings.setValue(QStringLiteral("ShowFullModel"), SetupConfig::showFullModel);
    settings.setValue(QStringLiteral("AutoCheckUpgrade"), SetupConfig::autoCheckUpgrade);
    settings.setValue(QStringLiteral("SyncSystemTime"), SetupConfig::syncSystemTime.load());
    // Saves the version raised by the loader, so the update check is not switched off again at the
    // next start.
    settings.setValue(QStringLiteral("ConfigVersion"), SetupConfig::configVersion);
    settings.endGroup();
    // EnableFactoryTest, VideoLostTimeout, VideoQualityHigh and BurnStallLimit are loaded but not
    // set here, so their entries in the file survive unchanged.
    settings.sync();
}
