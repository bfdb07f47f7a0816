// Date and time of an ONVIF device (part of OnvifOther).

#include <QStringList>

#include "onvif_devicemgmt_bodies.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_devicemgmt_other.h"

namespace
{

QString afterLastColon(const QString &item)
{
    return item.section(QLatin1Char(':'), -1);
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString OnvifOther::getDateTime()
{
    // The keys carry the prefix tt literally; the first of each element in the
    // answer is the one inside UTCDateTime.
    const QString result = request(QStringLiteral("GetSystemDateAndTime"),
                                   QStringLiteral("tt:Year|tt:Month|tt:Day|tt:Hour|tt:Minute|tt:Second|tt:TZ"),
                                   QStringLiteral("获取设备时间"), true, true);
    const QStringList parts = result.split(QStringLiteral("  "));
    if (parts.size() != 7)
        return result;
    const QString tz = parts.at(6).mid(6); // without "tt:TZ:"
    device->timeZone = tz;

    const QString text =
        QStringLiteral("%1-%2-%3 %4:%5:%6")
            .arg(afterLastColon(parts.at(0)), afterLastColon(parts.at(1)), afterLastColon(parts.at(2)),
                 afterLastColon(parts.at(3)), afterLastColon(parts.at(4)), afterLastColon(parts.at(5)));
    // Read and shifted as a plain clock time: a local zone's daylight-saving
    // gap must not move the device's time.
    QDateTime datetime = QDateTime::fromString(text, QStringLiteral("yyyy-M-d h:m:s"));
    if (!datetime.isValid())
        return result;
    datetime.setTimeSpec(Qt::UTC);
    // Devices answer in UTC; the zone this tool was made for is 8 hours ahead,
    // and a device set to "GMT-08" is taken to report that time already.
    if (!device->timeZone.contains(QStringLiteral("GMT-08")))
        datetime = datetime.addSecs(28800);
    const QDate date = datetime.date();
    const QTime time = datetime.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7")
        .arg(QString::number(date.year()), twoDigits(date.month()), twoDigits(date.day()), twoDigits(time.hour()),
             twoDigits(time.minute()), twoDigits(time.second()), tz);
}

bool OnvifOther::setDateTime(const QDateTime &datetime, bool ntp)
{
    if (!datetime.isValid())
        return false;
    return set(OnvifBodies::setSystemDateAndTime(datetime, ntp, device->timeZone),
               QStringLiteral("SetSystemDateAndTimeResponse"), QStringLiteral("设置设备时间"));
}

bool OnvifOther::setDateTime(const QDateTime &datetime)
{
    return setDateTime(datetime, false);
}
