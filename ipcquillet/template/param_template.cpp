/*
 * Holds the two program-wide template records, each built on first use.
 */
#include "param_template.h"

ParamTemplate &paramTemplate()
{
    static ParamTemplate instance;
    return instance;
}

KVideoQualityHigh &videoQualityHighPara()
{
    static KVideoQualityHigh instance{0, 1, 25, 3072};
    return instance;
}
