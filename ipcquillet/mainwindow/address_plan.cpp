#include "address_plan.h"

QVector<KNetPara> planAddresses(const KNetPara &plan, int deviceCount)
{
    QVector<KNetPara> records;
    if (deviceCount <= 0)
        return records;
    records.reserve(deviceCount);
    const quint32 start = plan.ip;
    const quint32 limit = (start & ~quint32(1)) | quint32(0xFE);
    // Counted wider than an address, so the step after 255.255.255.255 does
    // not wrap round to 0.0.0.0 and pass the limit check.
    quint64 next = start;
    for (int i = 0; i < deviceCount; ++i) {
        KNetPara record = plan;
        if (plan.mode == 0) {
            const quint32 address = next <= limit ? quint32(next) : start;
            record.ip = address;
            next = quint64(address) + 1;
        }
        records.append(record);
    }
    return records;
}
