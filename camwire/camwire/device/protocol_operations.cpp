#include "protocol_operations.h"

// Out of line, so each interface has one home for its type information.
TavoStreamOperations::~TavoStreamOperations() = default;
MercDeviceOperations::~MercDeviceOperations() = default;
