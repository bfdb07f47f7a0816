#pragma once
// The lamp board's one number (KLampPara::lampType) and the two choices the
// Lamp page shows for it: the kind of lamp board and its working mode.
//
//   lampType 0..2: infrared + white lamp, infrared work mode 0..2
//                  (InfraredMode, ColorLightMode, SmartMode)
//   lampType 3..5: dual white lamp, white work mode 0..2
//                  (LightingMode, AlarmMode, SmartMode)
//
// Threads: plain functions, any thread.

enum LampLightType {
    LAMP_LIGHT_INFRARED_WHITE = 0,
    LAMP_LIGHT_DUAL_WHITE = 1,
};

struct LampChoice {
    int lightType; // LampLightType
    int workMode;  // position in the work-mode list of that light type
};

// Values above 5 that devices or parameter files may carry fold onto the
// white lamp's modes by the remainder of 3 (7 -> dual white, AlarmMode).
LampChoice lampChoiceFromType(int lampType);

// The number stored for a choice: the infrared mode itself, or 3 + the white mode.
int lampTypeFromChoice(int lightType, int infraredMode, int whiteMode);
