// The two exports of RingMod.ztp: describe the one module, and create it.
#include "RingModulator.h"
#include "framework/ModuleExports.h"

ZT_MODULE_EXPORTS(RingModulator)
