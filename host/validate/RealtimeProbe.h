// Counts, on the calling thread, what a real-time audio routine must not do:
// heap allocations and frees, lock operations, system calls. The validator
// arms a probe around each process call it measures.
//
// How much is counted depends on the build (RealtimeProbeScope says it):
// on Linux the validator replaces malloc, operator new and the libc entries
// for locks and system calls by symbol interposition; under a sanitizer only
// allocations are counted, through the sanitizer's allocator hooks; on
// Windows the import tables of loaded plug-ins are hooked; elsewhere nothing
// is counted.
#ifndef ZTVALIDATE_REALTIMEPROBE_H
#define ZTVALIDATE_REALTIMEPROBE_H

#include <cstdint>
#include <string>

namespace ztvalidate {

struct RealtimeCounts {
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t locks = 0;
    uint64_t system_calls = 0;
    const char* first_call = nullptr;  // the name of the first entry counted

    uint64_t total() const { return allocations + frees + locks + system_calls; }
    std::string Describe() const;
};

// What the probes of this build count; empty when they count nothing.
const char* RealtimeProbeScope();

// False where only the calls of a loaded plug-in file are seen (Windows),
// not those of code linked into the validator.
bool RealtimeProbeSeesLinkedCode();

// Counts on this thread from construction to Stop (or destruction). Probes
// do not nest.
class RealtimeProbe {
public:
    RealtimeProbe();
    ~RealtimeProbe();
    RealtimeProbe(const RealtimeProbe&) = delete;
    RealtimeProbe& operator=(const RealtimeProbe&) = delete;

    // Stops counting and returns what was counted.
    RealtimeCounts Stop();
};

}  // namespace ztvalidate

#endif
