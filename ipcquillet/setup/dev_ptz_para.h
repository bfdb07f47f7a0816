#pragma once
// The argument of CMD_PTZ_CONTROL: one pan/tilt/zoom move of channel 0,
// carried by value inside a QVariant from the PTZ panel (GUI thread) to the
// setup worker thread.
#include <QMetaType>

struct DevPtzPara {
    int cmd = 0; // a KPtzCommand value
    int speed = 0;
    int value = 0; // preset number for the preset commands 16 to 18
};

Q_DECLARE_METATYPE(DevPtzPara)
