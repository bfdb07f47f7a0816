/*
 * Splits the stored lamp number into lamp kind and work mode and joins them again; 0..5 survive
 * the round trip.
 */
#include "lamp_type.h"

LampChoice lampChoiceFromType(int lampType)
{
    if (lampType > 2) {
        return LampChoice{LAMP_LIGHT_DUAL_WHITE, lampType % 3};
    }
    return LampChoice{LAMP_LIGHT_INFRARED_WHITE, lampType};
}

int lampTypeFromChoice(int lightType, int infraredMode, int whiteMode)
{
    if (lightType == LAMP_LIGHT_INFRARED_WHITE) {
        return infraredMode;
    }
    return 3 + whiteMode;
}
