// Runs work on a new thread and waits for it: the module's random sequence
// starts afresh on every thread, so this gives each run the first draws.
#ifndef KRAKLE_TESTS_FRESHTHREAD_H
#define KRAKLE_TESTS_FRESHTHREAD_H

#include <thread>
#include <utility>

template <class Work>
void OnFreshThread(Work&& work) {
    std::thread thread(std::forward<Work>(work));
    thread.join();
}

#endif
