// Runs work on a new thread and waits for it. A module's per-thread state
// (Krakle's random sequence) starts afresh there, as does the model's.
#ifndef KRAKLE_VALIDATE_FRESHTHREAD_H
#define KRAKLE_VALIDATE_FRESHTHREAD_H

#include <thread>
#include <utility>

namespace ztvalidate {

template <class Work>
void OnFreshThread(Work&& work) {
    std::thread thread(std::forward<Work>(work));
    thread.join();
}

}  // namespace ztvalidate

#endif
