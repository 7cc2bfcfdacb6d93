// The library's two exports: describe the one module, the noise generator,
// and create its objects.
#include "framework/ModuleExports.h"
#include "noise/CauchyNoise.h"

ZT_MODULE_EXPORTS(CauchyNoise)
