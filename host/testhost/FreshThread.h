// Runs work on a new thread and waits for it. A module's per-thread state
// (e.g. a random sequence) starts afresh there, as does a model's. An
// exception the work throws is thrown again on the calling thread. On 32-bit
// Windows the thread starts at 53-bit x87 precision, as a Windows host's
// threads do (mingw's runtime would start it at 64 bits).
#ifndef HOST_TESTHOST_FRESHTHREAD_H
#define HOST_TESTHOST_FRESHTHREAD_H

#include <exception>
#include <thread>
#include <utility>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#include <float.h>
#define HOST_TESTHOST_X87 1
#endif

template <class Work>
void OnFreshThread(Work&& work) {
    std::exception_ptr failure;
    std::thread thread([&] {
#ifdef HOST_TESTHOST_X87
        _controlfp(_PC_53, _MCW_PC);
#endif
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
