/*
 * Turns a network plan into per-camera records; the room count decides whether a static plan fits.
 */
#include "address_plan.h"

int addressPlanRoom(const KNetPara &plan)
{
    const quint32 start = plan.ip;
    // A start at .10 gives .254 and room 245. A start at .255 also gives .254, so start exceeds
    // limit and the room is 0.
    const quint32 limit = (start & ~quint32(1)) | quint32(0xFE);
    return start <= limit ? int(limit - start) + 1 : 0;
}

bool addressPlanFits(const KNetPara &plan, int deviceCount)
{
    return plan.mode != 0 || deviceCount <= addressPlanRoom(plan);
}

QVector<KNetPara> planAddresses(const KNetPara &plan, int deviceCount)
{
    QVector<KNetPara> records;
    if (deviceCount <= 0 || !addressPlanFits(plan, deviceCount))
        return records;
    records.reserve(deviceCount);
    for (int i = 0; i < deviceCount; ++i) {
        KNetPara record = plan;
        if (plan.mode == 0)
            record.ip = plan.ip + quint32(i);
        records.append(record);
    }
    return records;
}
