/*
 * Puts a parameter template and the high-quality video record to their starting values, and judges
 * whether a template's GB28181 values are complete enough to send. The reset assigns field by
 * field instead of replacing the record, so a field it does not mention keeps its value. Its
 * GB28181 numbers pass the check's ranges, but the check also wants a server address, which the
 * reset does not supply. The overloads without arguments hand on the program-wide records.
 */
#include "param_template_defaults.h"

#include "account_settings.h"
#include "fixed_text_field.h"
#include "quihelper.h"
#include "setup_config.h"

namespace
{
// Both ends belong to the range: 1024 and 65535 pass as ports, 1023 does not.
bool inRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

uint32_t address(const char *dotted)
{
    return QUIHelper::ipv4StringToInt(QLatin1String(dotted));
}
} // namespace

void resetParamTemplate(ParamTemplate &t, KVideoQualityHigh &videoQualityHigh)
{
    t.network.mode = 1; // DHCP rather than the address plan
    t.network.dhcp = 4; // "Enable 6 hour"
    t.network.ip = address("192.168.0.100");
    t.network.netmask = address("255.255.255.0");
    t.network.gateway = address("192.168.0.1");
    t.network.dns = address("114.114.114.114");
    t.network.lockDefault = 0;

    t.qwt.enable = 0;
    t.qwt.ipAdaptive = 4;
    t.qwt.lockDefault = 1;

    t.audio.enable = 1;
    t.audio.inputVolume = 60;
    t.audio.outputVolume = 60;
    t.audio.lockDefault = 1;

    t.video.mainResolution = 0;
    t.video.subResolution = 0;
    t.video.encoder = 1; // H.265
    t.video.lockDefault = 1;

    t.osd.enable = 1;
    t.osd.timeEnable = 1;
    t.osd.timePosition = 0; // left top
    t.osd.dateFormat = 0;   // YYYY-MM-DD
    t.osd.timeFormat = 1;   // 24-hour
    t.osd.showWeek = 1;
    t.osd.textEnable = 1;
    t.osd.textPosition = 1; // left bottom
    writeFixedTextField(t.osd.text, QStringLiteral("KIPC"));
    t.osd.lockDefault = 1;

    t.image.flip = 0;
    t.image.mirror = 0;
    t.image.ntsc = 0; // PAL
    t.image.lockDefault = 1;

    t.lamp.lampType = 2;
    t.lamp.dayNightSwitch = 1;
    t.lamp.lockDefault = 1;

    t.system.language = 0;                                // Simplified Chinese
    t.system.timeZone = 27;                               // UTC+08:00
    writeFixedTextField(t.system.deviceModel, QString()); // the camera keeps its own model
    t.system.lockDefault = 1;

    t.maintenance.autoReboot = 0;
    t.maintenance.autoRebootDay = 0;
    t.maintenance.autoRebootHour = 0;
    t.maintenance.autoRebootMin = 0;
    t.maintenance.lockDefault = 1;

    writeFixedTextField(t.account.name, QStringLiteral("admin"));
    // Asked for at each reset, so the template gets the default password in force at that moment.
    writeFixedTextField(t.account.password, AccountSettings::defaultDevicePassword());
    t.account.lockDefault = 1;

    KGB28181Para &gb = t.gb28181;
    gb.sipLocalPort = 5060;
    gb.sipServerId = QStringLiteral("34020000002000000001");
    gb.sipServerDomain = QStringLiteral("3402000000");
    gb.sipServerPort = 5060;
    gb.sipUserName = QStringLiteral("34020000001110000001");
    gb.sipUserId = QStringLiteral("34020000001110000001");
    gb.sipUserPwd = AccountSettings::defaultGb28181Password();
    gb.transStream = 0;   // main stream
    gb.transProtocol = 0; // TCP
    gb.registerExpires = 3600;
    gb.registerInterval = 60;
    gb.heartbeatInterval = 60;
    gb.heartbeatTimeout = 3;
    gb.videoChn1Id = QStringLiteral("34020000001310000001");
    gb.lockDefault = 1;

    t.batchGB28181 = false;
    // Stores an explicit false for each item instead of clearing the table.
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        t.checkedItems.insert(item, false);
    }

    // Taken from the configuration at the time of the reset, so it can differ from the 0 that the
    // program-wide record starts with.
    videoQualityHigh.stream = SetupConfig::startStream.load();
    videoQualityHigh.noSave = 1;
    videoQualityHigh.frameRate = 25;
    videoQualityHigh.bitRate = 3072;
}

void resetParamTemplate()
{
    resetParamTemplate(paramTemplate(), videoQualityHighPara());
}

// The ranges and server fields are checked first because they apply to single and batch use alike.
// The identity fields are looked at last, and just when no workbook provides them.
bool isGB28181ParamValid(const ParamTemplate &t)
{
    const KGB28181Para &gb = t.gb28181;
    if (!inRange(gb.sipLocalPort, 1024, 65535) || gb.sipServerId.isEmpty() || gb.sipServerDomain.isEmpty() ||
        gb.sipServerAddr.isEmpty() || !inRange(gb.sipServerPort, 1024, 65535) ||
        !inRange(gb.registerExpires, 3600, 604800) || !inRange(gb.registerInterval, 30, 600) ||
        !inRange(gb.heartbeatInterval, 5, 300) || !inRange(gb.heartbeatTimeout, 3, 10)) {
        return false;
    }
    // Tests that a path is set, without opening the workbook. Empty identity fields in the
    // template are accepted in this mode.
    if (t.batchGB28181) {
        // Each device takes its identity from a row of the workbook.
        return !t.gb28181Excel.isEmpty();
    }
    return !gb.sipUserName.isEmpty() && !gb.sipUserId.isEmpty() && !gb.sipUserPwd.isEmpty() &&
           !gb.videoChn1Id.isEmpty();
}

bool isGB28181ParamValid()
{
    return isGB28181ParamValid(paramTemplate());
}
