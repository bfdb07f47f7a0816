#pragma once
// The built-in defaults of the parameter template and the check that the
// GB28181 values of a template can be sent.
//
// Threads: the overloads without arguments work on the program-wide template
// and run in the GUI thread; the others on the records they are given.
#include "param_template.h"

// Puts every record to its default, unchecks all items and fills the
// high-quality video record. Keeps what the GB28181 page owns: the enable
// flag, the SIP server address and the workbook path.
void resetParamTemplate(ParamTemplate &target, KVideoQualityHigh &videoQualityHigh);
void resetParamTemplate();

// True when the template's GB28181 values can be sent (ports, intervals and
// identities); the enable flag is not looked at.
bool isGB28181ParamValid(const ParamTemplate &source);
bool isGB28181ParamValid();
