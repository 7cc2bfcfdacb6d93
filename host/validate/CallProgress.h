// How many process calls into the module have been made and how many have
// returned, in this process: what the child reports while a check runs, so
// that a check that runs out of time can be told from a module that hangs
// (still returning from its calls, only slowly) or one stuck in a call.
#ifndef ZTVALIDATE_CALLPROGRESS_H
#define ZTVALIDATE_CALLPROGRESS_H

#include <atomic>
#include <cstdint>

namespace ztvalidate {

struct CallProgress {
    std::atomic<uint64_t> entered{0};
    std::atomic<uint64_t> returned{0};
};

// The process's counts (every ModuleRig counts its process calls here).
CallProgress& ProcessCallProgress();

}  // namespace ztvalidate

#endif
