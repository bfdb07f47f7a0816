#pragma once
// The network records that one "Apply IP" gives the checked cameras: in
// static mode consecutive addresses from the plan's start up to .254 of the
// start's /24 block, one camera each; in DHCP mode the same record for every
// camera. A static plan never hands out an address twice: one with fewer
// addresses than cameras does not fit and gives nothing. Pure functions, any
// thread.
#include <QVector>

#include "ksdk_records.h"

// How many cameras a static plan has an address of their own for: from the
// start up to x.y.z.254 of the start's block, none for a start at x.y.z.255.
int addressPlanRoom(const KNetPara &plan);

// True when every one of `deviceCount` cameras gets what the plan means for
// it: always in DHCP mode, in static mode when the plan has room for all.
bool addressPlanFits(const KNetPara &plan, int deviceCount);

// The record of each camera in order; empty when the plan does not fit.
QVector<KNetPara> planAddresses(const KNetPara &plan, int deviceCount);
