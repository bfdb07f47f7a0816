/*
 * Holds the process-wide designer factory, created empty on first use.
 */
#include "label_designer.h"

LabelDesigner::Factory &LabelDesigner::factory()
{
    static Factory made;
    return made;
}
