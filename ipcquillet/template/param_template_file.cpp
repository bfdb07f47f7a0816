/*
 * Stores a parameter template as an INI file and reads it back. The record and the file meet in
 * two mirrored functions, readGroups and writeGroups, which must agree on group and key names.
 * Loading checks the file, parses it into a copy and hands the copy over once parsing has
 * succeeded, so a refused file leaves the caller's template as it was. Saving lets QSettings
 * format the text in a temporary folder and then puts the finished bytes in place of the chosen
 * file.
 */
#include "param_template_file.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "Logger.h"
#include "account_settings.h"
#include "fixed_text_field.h"
#include "settings_file_check.h"

LOG_CATEGORY("main")

namespace
{
// Indexed by OthersSetupCmd, so the position has to match the item's value: entry 5 belongs to the
// lamp. The spelling is part of the file format, and a changed key would make existing files read
// as unchecked.
const char *const kCheckedKeys[kOthersSetupCmdCount] = {
    "QwtChecked",     "AudioChecked",   "VideoChecked",  "OSDChecked",
    "ImageChecked",   "LampChecked",    "SystemChecked", "SystemMaintenaceChecked",
    "GB28181Checked", "AccountChecked",
};

// A hand-edited value with a comma comes back from QSettings as a list.
QString valueText(const QVariant &value)
{
    // Puts one comma and one space between the parts, so "a,b" in the file comes back as "a, b".
    if (value.type() == QVariant::StringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

// Typed access to the keys of whichever group is open at the moment. It shares the QSettings
// object by reference, so the group opened by readGroups applies to it without being passed along.
class GroupReader
{
  public:
    explicit GroupReader(QSettings &settings) : settings_(settings) {}

    // An absent key and an unreadable value are different cases. With a default of 5060, a missing
    // port gives 5060, while "abc" or a number too large for an int gives 0.
    int32_t integer(const char *key, int32_t missing = 0) const
    {
        const QVariant value = settings_.value(QLatin1String(key));
        if (!value.isValid()) {
            return missing;
        }
        bool ok = false;
        const int number = valueText(value).trimmed().toInt(&ok);
        return ok ? number : 0;
    }

    // Any number other than 0 counts as set. A word such as "true" is not a number, so it reads as
    // false.
    bool flag(const char *key) const { return integer(key) != 0; }

    // Anything that is not a whole number within 32 bits reads as 0.0.0.0
    // rather than as some other address.
    uint32_t ipv4(const char *key) const
    {
        bool ok = false;
        const qulonglong number = valueText(settings_.value(QLatin1String(key))).trimmed().toULongLong(&ok);
        return ok && number <= 0xFFFFFFFFull ? static_cast<uint32_t>(number) : 0;
    }

    QString text(const char *key, const QString &missing = QString()) const
    {
        // The default is for an absent key. A key that is present with nothing after the equals
        // sign gives an empty text.
        const QVariant value = settings_.value(QLatin1String(key));
        return value.isValid() ? valueText(value) : missing;
    }

    // The width comes from the array type, so the field has to be passed as an array and not as a
    // pointer. A missing key clears the field.
    template <std::size_t N> void fixedText(const char *key, char (&field)[N]) const
    {
        writeFixedTextField(field, text(key));
    }

  private:
    QSettings &settings_;
};

// Whether the file held any of the template's groups.
bool readGroups(QSettings &settings, ParamTemplate &t)
{
    // Taken before a group is opened, because childGroups answers relative to the current group.
    const QStringList groups = settings.childGroups();
    const GroupReader in(settings);
    bool found = false;
    // Runs the reader when the file has the group and skips it otherwise, which leaves that record
    // as it was. Within a group that is present, missing keys are still assigned, as 0, an empty
    // text or the given default. Names must match in case, so "[network]" is not taken for
    // "Network".
    auto group = [&](const char *name, const auto &read) {
        if (!groups.contains(QLatin1String(name), Qt::CaseSensitive)) {
            return;
        }
        found = true;
        settings.beginGroup(QLatin1String(name));
        read();
        settings.endGroup();
    };

    group("CheckedItem", [&] {
        for (int item = 0; item < kOthersSetupCmdCount; ++item) {
            // Inserts an entry for each of the ten items, so an item whose key is missing becomes
            // unchecked even if the target had it checked.
            t.checkedItems.insert(item, in.flag(kCheckedKeys[item]));
        }
    });
    group("Network", [&] {
        t.network.mode = in.integer("mode");
        t.network.dhcp = in.integer("dhcp_mode");
        t.network.ip = in.ipv4("ip");
        t.network.netmask = in.ipv4("netmask");
        t.network.gateway = in.ipv4("gateway");
        t.network.dns = in.ipv4("dns");
        t.network.lockDefault = in.integer("lock_default");
    });
    group("QWT", [&] {
        t.qwt.enable = in.integer("enable");
        t.qwt.ipAdaptive = in.integer("ip_adaptive");
        t.qwt.lockDefault = in.integer("lock_default");
    });
    group("Audio", [&] {
        t.audio.enable = in.integer("ai_enable");
        t.audio.inputVolume = in.integer("ai_volume");
        t.audio.outputVolume = in.integer("ao_volume");
        t.audio.lockDefault = in.integer("lock_default");
    });
    group("Video", [&] {
        t.video.mainResolution = in.integer("default_main_res");
        t.video.subResolution = in.integer("default_sub_res");
        t.video.encoder = in.integer("encoding_format");
        t.video.lockDefault = in.integer("lock_default");
    });
    group("OSD", [&] {
        t.osd.enable = in.integer("enable");
        t.osd.timeEnable = in.integer("datetime_enable");
        t.osd.timePosition = in.integer("datetime_pos");
        t.osd.dateFormat = in.integer("datetime_date_fmt");
        t.osd.timeFormat = in.integer("datetime_time_fmt");
        t.osd.showWeek = in.integer("datetime_show_week");
        t.osd.textEnable = in.integer("text_enable");
        t.osd.textPosition = in.integer("text_pos");
        // A text longer than the field is cut at a whole character on the way in.
        in.fixedText("text_data", t.osd.text);
        t.osd.lockDefault = in.integer("lock_default");
    });
    group("Image", [&] {
        t.image.flip = in.integer("flip");
        t.image.mirror = in.integer("mirror");
        t.image.ntsc = in.integer("tv_standard");
        t.image.lockDefault = in.integer("lock_default");
    });
    group("Lamp", [&] {
        t.lamp.lampType = in.integer("lamp_type");
        t.lamp.dayNightSwitch = in.integer("day_night_switch");
        t.lamp.lockDefault = in.integer("lock_default");
    });
    group("System", [&] {
        t.system.language = in.integer("language");
        t.system.timeZone = in.integer("timezone");
        in.fixedText("device_model", t.system.deviceModel);
        t.system.lockDefault = in.integer("lock_default");
    });
    group("SystemMaintenace", [&] {
        t.maintenance.autoReboot = in.integer("auto_reboot");
        t.maintenance.autoRebootDay = in.integer("auto_reboot_day");
        t.maintenance.autoRebootHour = in.integer("auto_reboot_hour");
        t.maintenance.autoRebootMin = in.integer("auto_reboot_minute");
        t.maintenance.lockDefault = in.integer("lock_default");
    });
    // The record's lockDefault is neither read nor written for this group, so a load keeps the
    // value the target already had. The same holds for the GB28181 group.
    group("Account", [&] {
        in.fixedText("name", t.account.name);
        in.fixedText("pwd", t.account.password);
    });
    group("GB28181", [&] {
        KGB28181Para &gb = t.gb28181;
        gb.enable = in.flag("enable") ? 1 : 0;
        // The defaults in this group repeat those of resetParamTemplate, so a file without these
        // keys gives the same values as a reset. Change them in both places.
        gb.sipLocalPort = in.integer("sipLocalPort", 5060);
        gb.sipServerId = in.text("sipServerID", QStringLiteral("34020000002000000001"));
        gb.sipServerDomain = in.text("sipServerDomain", QStringLiteral("3402000000"));
        // No default here: a group without this key empties the server address, and
        // isGB28181ParamValid then refuses the template.
        gb.sipServerAddr = in.text("sipServerAddr");
        gb.sipServerPort = in.integer("sipServerPort", 5060);
        gb.sipUserName = in.text("sipUsername", QStringLiteral("34020000001110000001"));
        gb.sipUserId = in.text("sipUserID", QStringLiteral("34020000001110000001"));
        gb.sipUserPwd = in.text("sipUserPwd", AccountSettings::defaultGb28181Password());
        gb.transStream = in.integer("transferStream");
        gb.transProtocol = in.integer("transferProtocol");
        gb.registerExpires = in.integer("registerExpire", 3600);
        gb.registerInterval = in.integer("registerInterval", 60);
        gb.heartbeatInterval = in.integer("heartbeatInterval", 60);
        gb.heartbeatTimeout = in.integer("heartbeatTimeout", 3);
        gb.videoChn1Id = in.text("videoChn1ID", QStringLiteral("34020000001310000001"));
        t.batchGB28181 = in.flag("batchGB28181");
        t.gb28181Excel = in.text("GB28181Excel");
    });
    return found;
}

// The counterpart of readGroups. A key spelled differently on the two sides raises no error; the
// value just comes back as 0, empty or its default.
void writeGroups(QSettings &out, const ParamTemplate &t)
{
    auto put = [&](const char *key, const QVariant &value) { out.setValue(QLatin1String(key), value); };
    auto group = [&](const char *name, const auto &write) {
        out.beginGroup(QLatin1String(name));
        write();
        out.endGroup();
    };

    group("CheckedItem", [&] {
        for (int item = 0; item < kOthersSetupCmdCount; ++item) {
            // An item missing from the table is written as 0, so the file lists all ten keys
            // whatever the table holds.
            put(kCheckedKeys[item], t.checkedItems.value(item, false) ? 1 : 0);
        }
    });
    group("Network", [&] {
        put("mode", t.network.mode);
        put("dhcp_mode", t.network.dhcp);
        // Written as an unsigned decimal number, the form that GroupReader::ipv4 reads back.
        put("ip", static_cast<qulonglong>(t.network.ip));
        put("netmask", static_cast<qulonglong>(t.network.netmask));
        put("gateway", static_cast<qulonglong>(t.network.gateway));
        put("dns", static_cast<qulonglong>(t.network.dns));
        put("lock_default", t.network.lockDefault);
    });
    group("QWT", [&] {
        put("enable", t.qwt.enable);
        put("ip_adaptive", t.qwt.ipAdaptive);
        put("lock_default", t.qwt.lockDefault);
    });
    group("Audio", [&] {
        put("ai_enable", t.audio.enable);
        put("ai_volume", t.audio.inputVolume);
        put("ao_volume", t.audio.outputVolume);
        put("lock_default", t.audio.lockDefault);
    });
    group("Video", [&] {
        put("default_main_res", t.video.mainResolution);
        put("default_sub_res", t.video.subResolution);
        put("encoding_format", t.video.encoder);
        put("lock_default", t.video.lockDefault);
    });
    group("OSD", [&] {
        put("enable", t.osd.enable);
        put("datetime_enable", t.osd.timeEnable);
        put("datetime_pos", t.osd.timePosition);
        put("datetime_date_fmt", t.osd.dateFormat);
        put("datetime_time_fmt", t.osd.timeFormat);
        put("datetime_show_week", t.osd.showWeek);
        put("text_enable", t.osd.textEnable);
        put("text_pos", t.osd.textPosition);
        // Stores the text up to its terminating NUL, so the padding of the field does not reach
        // the file.
        put("text_data", readFixedTextField(t.osd.text));
        put("lock_default", t.osd.lockDefault);
    });
    group("Image", [&] {
        put("flip", t.image.flip);
        put("mirror", t.image.mirror);
        put("tv_standard", t.image.ntsc);
        put("lock_default", t.image.lockDefault);
    });
    group("Lamp", [&] {
        put("lamp_type", t.lamp.lampType);
        put("day_night_switch", t.lamp.dayNightSwitch);
        put("lock_default", t.lamp.lockDefault);
    });
    group("System", [&] {
        put("language", t.system.language);
        put("timezone", t.system.timeZone);
        put("device_model", readFixedTextField(t.system.deviceModel));
        put("lock_default", t.system.lockDefault);
    });
    group("SystemMaintenace", [&] {
        put("auto_reboot", t.maintenance.autoReboot);
        put("auto_reboot_day", t.maintenance.autoRebootDay);
        put("auto_reboot_hour", t.maintenance.autoRebootHour);
        put("auto_reboot_minute", t.maintenance.autoRebootMin);
        put("lock_default", t.maintenance.lockDefault);
    });
    group("Account", [&] {
        put("name", readFixedTextField(t.account.name));
        put("pwd", readFixedTextField(t.account.password));
    });
    group("GB28181", [&] {
        const KGB28181Para &gb = t.gb28181;
        // Any value other than 0 is saved as 1, the same two values that reading produces.
        put("enable", gb.enable != 0 ? 1 : 0);
        put("sipLocalPort", gb.sipLocalPort);
        put("sipServerID", gb.sipServerId);
        put("sipServerDomain", gb.sipServerDomain);
        put("sipServerAddr", gb.sipServerAddr);
        put("sipServerPort", gb.sipServerPort);
        put("sipUsername", gb.sipUserName);
        put("sipUserID", gb.sipUserId);
        put("sipUserPwd", gb.sipUserPwd);
        put("transferStream", gb.transStream);
        put("transferProtocol", gb.transProtocol);
        put("registerExpire", gb.registerExpires);
        put("registerInterval", gb.registerInterval);
        put("heartbeatInterval", gb.heartbeatInterval);
        put("heartbeatTimeout", gb.heartbeatTimeout);
        put("videoChn1ID", gb.videoChn1Id);
        put("batchGB28181", t.batchGB28181 ? 1 : 0);
        put("GB28181Excel", t.gb28181Excel);
    });
}
} // namespace

bool loadParamTemplate(const QString &path, ParamTemplate &target)
{
    // A parameter file comes from anywhere: it is looked at before QSettings
    // parses it.
    const QString refusal = settingsFileRefusal(path);
    // The check answers with a reason for refusing the file, and an empty reason means that
    // reading may go on.
    if (!refusal.isEmpty()) {
        LOG_WARNING("(prmtpl) parameter file %s not read: %s", qUtf8Printable(path), qUtf8Printable(refusal));
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    // Set before the first value is read and equal to the codec used for saving. With another
    // codec, non-ASCII text such as an OSD line would come back garbled.
    settings.setIniCodec("UTF-8");
    // Read into a copy: a file that turns out not to be in the INI format,
    // or to hold none of the template's groups, changes nothing.
    ParamTemplate loaded = target;
    // The status is looked at after the groups were read, so a format or access error rejects the
    // file even when some groups were found.
    if (!readGroups(settings, loaded) || settings.status() != QSettings::NoError) {
        return false;
    }
    // Handed over in one step. Since the copy began as the target, groups that the file lacks keep
    // the target's former values: a file with just "[Audio]" changes the audio record alone.
    target = loaded;
    return true;
}

bool loadParamTemplate(const QString &path)
{
    return loadParamTemplate(path, paramTemplate());
}

// Works in stages: format into the temporary folder, read the bytes back, write them through
// QSaveFile, commit. A failure at one of these stages returns false and leaves an existing file at
// the path as it was.
bool saveParamTemplate(const QString &path, const ParamTemplate &source)
{
    // QSettings formats the file in a private folder (owner only); the bytes
    // then replace the chosen file in one rename, already owner-only.
    QTemporaryDir staging;
    // Not valid means that the folder could not be created. Otherwise the object removes the
    // folder, with the staged copy in it, when the function returns.
    if (!staging.isValid()) {
        return false;
    }
    const QString stagedPath = staging.filePath(QStringLiteral("template.ini"));
    {
        // The inner block ends the life of the QSettings object before the staged file is opened
        // for reading, so nothing is written to it afterwards.
        QSettings settings(stagedPath, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        writeGroups(settings, source);
        // Forces the write now, so that an error shows in the status below. Left to the
        // destructor, a failed write would go unnoticed.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            return false;
        }
    }
    QFile staged(stagedPath);
    if (!staged.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray content = staged.readAll();
    staged.close();

    // Writes to a temporary file of its own and leaves the one at the path untouched until commit.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The permissions are set before the first byte goes out, because the content includes the
    // account and SIP passwords. If setting them fails, nothing is written. A short write counts
    // as a failure too.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || out.write(content) != content.size()) {
        // Marks the save as failed, so the partly written temporary file is discarded and cannot
        // replace the existing one.
        out.cancelWriting();
        return false;
    }
    // The rename happens here. A late write error or a failed rename gives false, so the caller
    // has to look at the result.
    return out.commit();
}

bool saveParamTemplate(const QString &path)
{
    return saveParamTemplate(path, paramTemplate());
}
