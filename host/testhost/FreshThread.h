// Runs work on a new thread and waits for it. A module's per-thread state
// (e.g. a random sequence) starts afresh there, as does a model's. An
// exception the work throws is thrown again on the calling thread.
#ifndef HOST_TESTHOST_FRESHTHREAD_H
#define HOST_TESTHOST_FRESHTHREAD_H

#include <exception>
#include <thread>
#include <utility>

template <class Work>
void OnFreshThread(Work&& work) {
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    thread.join();
    if (failure) std::rethrow_exception(failure);
}

#endif
