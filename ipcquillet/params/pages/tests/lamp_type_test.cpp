// The lamp board number and the two choices it folds: both directions over the
// six numbers, and numbers beyond 5 folding onto the white lamp's modes.
#include <gtest/gtest.h>

#include "lamp_type.h"

namespace
{

struct LampCase {
    int lampType;
    int lightType;
    int workMode;
};

const LampCase kSixTypes[] = {
    {0, LAMP_LIGHT_INFRARED_WHITE, 0}, {1, LAMP_LIGHT_INFRARED_WHITE, 1}, {2, LAMP_LIGHT_INFRARED_WHITE, 2},
    {3, LAMP_LIGHT_DUAL_WHITE, 0},     {4, LAMP_LIGHT_DUAL_WHITE, 1},     {5, LAMP_LIGHT_DUAL_WHITE, 2},
};

TEST(LampType, EachTypeFoldsToItsChoiceAndBack)
{
    for (const LampCase &c : kSixTypes) {
        SCOPED_TRACE(c.lampType);
        const LampChoice choice = lampChoiceFromType(c.lampType);
        EXPECT_EQ(choice.lightType, c.lightType);
        EXPECT_EQ(choice.workMode, c.workMode);
        // The other lamp's mode list is not looked at.
        const int unusedMode = 2 - c.workMode;
        const int infrared = c.lightType == LAMP_LIGHT_INFRARED_WHITE ? c.workMode : unusedMode;
        const int white = c.lightType == LAMP_LIGHT_DUAL_WHITE ? c.workMode : unusedMode;
        EXPECT_EQ(lampTypeFromChoice(c.lightType, infrared, white), c.lampType);
    }
}

TEST(LampType, NumbersBeyondFiveFoldOntoTheWhiteLampByRemainderOfThree)
{
    const LampCase beyond[] = {{6, LAMP_LIGHT_DUAL_WHITE, 0},
                               {7, LAMP_LIGHT_DUAL_WHITE, 1},
                               {8, LAMP_LIGHT_DUAL_WHITE, 2},
                               {11, LAMP_LIGHT_DUAL_WHITE, 2}};
    for (const LampCase &c : beyond) {
        SCOPED_TRACE(c.lampType);
        const LampChoice choice = lampChoiceFromType(c.lampType);
        EXPECT_EQ(choice.lightType, c.lightType);
        EXPECT_EQ(choice.workMode, c.workMode);
    }
    const LampChoice seven = lampChoiceFromType(7);
    EXPECT_EQ(lampTypeFromChoice(seven.lightType, 0, seven.workMode), 4);
}
} // namespace
