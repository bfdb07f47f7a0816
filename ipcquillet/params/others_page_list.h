#pragma once
// The pages of the "Other Parameters" dialog, one per OthersSetupCmd item.
//
// Threads: GUI thread only.
#include "others_setup_cmd.h"

class ParamPage;

// A new page (no parent) for the item, loaded from ParamTemplate; null for
// an item whose page is not part of this build (the dialog then shows an
// empty page there).
ParamPage *createOthersPage(OthersSetupCmd item);
