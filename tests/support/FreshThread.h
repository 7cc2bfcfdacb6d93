// Runs work on a new thread and waits for it: the module's random sequence
// starts afresh on every thread, so this gives each run the first draws. On
// 32-bit Windows the thread starts at 53-bit x87 precision, as a Windows
// host's threads do (mingw's runtime would start it at 64 bits).
#ifndef KRAKLE_TESTS_FRESHTHREAD_H
#define KRAKLE_TESTS_FRESHTHREAD_H

#include <thread>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#include <float.h>
#endif

template <class Work>
void OnFreshThread(Work&& work) {
    std::thread thread([&work] {
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
        _controlfp(_PC_53, _MCW_PC);
#endif
        work();
    });
    thread.join();
}

#endif
