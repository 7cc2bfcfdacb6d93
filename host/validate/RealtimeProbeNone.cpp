// Platforms where the validator cannot see the module's allocations: the
// probe and the heap meter count nothing and say so.
#include "host/validate/HeapMeter.h"
#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {

const char* RealtimeProbeScope() { return ""; }
bool RealtimeProbeSeesLinkedCode() { return false; }

RealtimeProbe::RealtimeProbe() = default;
RealtimeProbe::~RealtimeProbe() = default;
RealtimeCounts RealtimeProbe::Stop() { return RealtimeCounts(); }

const char* HeapMeterScope() { return ""; }
HeapMeter::HeapMeter() = default;
HeapMeter::~HeapMeter() = default;
HeapCounts HeapMeter::Stop() { return HeapCounts(); }

}  // namespace ztvalidate
