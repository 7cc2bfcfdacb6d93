// The ideal law of the noise module now lives in the module registry; this
// name keeps zthost's code as it was until it asks the registry for the law.
#ifndef KRAKLE_ZTHOST_TRUNCATEDCAUCHY_H
#define KRAKLE_ZTHOST_TRUNCATEDCAUCHY_H

#include "host/registry/TruncatedCauchy.h"

namespace zthost {
using registry::TruncatedCauchy;
}

#endif
