/*
 * Turns the counts of a measured stretch into one line of text, leaving out the kinds that stayed
 * at zero.
 */
#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {

std::string RealtimeCounts::Describe() const {
    std::string text;
    auto add = [&](uint64_t n, const char* what) {
        if (!n) return;
        if (!text.empty()) text += ", ";
        text += std::to_string(n) + " " + what;
    };
    add(allocations, "allocations");
    add(frees, "frees");
    add(locks, "lock operations");
    add(system_calls, "system calls");
    // Two allocations starting with malloc read "2 allocations (first: malloc)".
    if (first_call) text += std::string(" (first: ") + first_call + ")";
    return text.empty() ? "nothing" : text;
}

}  // namespace ztvalidate
