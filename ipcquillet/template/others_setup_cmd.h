#pragma once
// The "Other Parameters" items that one CMD_SET_OTHERS can apply, in the
// order the setup worker applies them. The values are also the keys of
// ParamTemplate::checkedItems and the tree rows of the Other Parameters
// dialog, so they must not be renumbered.
//
// Threads: a plain enum, any thread.

enum OthersSetupCmd {
    OTHER_CMD_SET_QWT = 0,
    OTHER_CMD_SET_AUDIO = 1,
    OTHER_CMD_SET_VIDEO = 2,
    OTHER_CMD_SET_OSD = 3,
    OTHER_CMD_SET_IMAGE = 4,
    OTHER_CMD_SET_LAMP = 5,
    OTHER_CMD_SET_SYSTEM = 6,
    OTHER_CMD_SET_SYSTEM_MAINTENANCE = 7,
    OTHER_CMD_SET_GB28181 = 8,
    OTHER_CMD_SET_ACCOUNT = 9,
};

constexpr int kOthersSetupCmdCount = 10;
