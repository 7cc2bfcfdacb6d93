// The registry's entry for the Krakle noise module.
#ifndef HOST_REGISTRY_KRAKLEENTRY_H
#define HOST_REGISTRY_KRAKLEENTRY_H

#include "host/registry/ModuleRegistry.h"

namespace registry {

KnownModule KrakleEntry();

}  // namespace registry

#endif
