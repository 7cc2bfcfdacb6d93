// Platforms where the validator cannot see the module's allocations: the
// probe counts nothing and says so.
#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {

const char* RealtimeProbeScope() { return ""; }
bool RealtimeProbeSeesLinkedCode() { return false; }

RealtimeProbe::RealtimeProbe() = default;
RealtimeProbe::~RealtimeProbe() = default;
RealtimeCounts RealtimeProbe::Stop() { return RealtimeCounts(); }

}  // namespace ztvalidate
