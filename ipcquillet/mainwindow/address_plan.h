#pragma once
// The network records that one "Apply IP" gives the checked cameras: in
// static mode consecutive addresses from the plan's start up to .254 of the
// start's /24 block, then the start again; in DHCP mode the same record for
// every camera. Pure function, any thread.
#include <QVector>

#include "ksdk_records.h"

QVector<KNetPara> planAddresses(const KNetPara &plan, int deviceCount);
