/*
 * Holds the ordered table of checks and what is derived from a check's name. The child looks up
 * each requested name with FindCheck, and RunCheck then calls the routine found with a generator
 * from CheckRandom. A name is thus both lookup key and part of the seed, so renaming a check
 * changes its random draws.
 */
#include "host/validate/Checks.h"

namespace ztvalidate {

const std::vector<Check>& AllChecks() {
    // Built on the first call and never changed afterwards, so the pointers FindCheck hands out
    // into it stay valid.
    static const std::vector<Check> checks = {
        {"exports", "getModuleProperties and makeModule answer every index and type as the format says",
         &CheckExports},
        // Second, so its first measured call is the first process call of the run.
        {"realtime", "no allocation, lock or system call inside process", &CheckRealtime},
        {"speed", "the real-time factor of one object: FAIL below 1, WARN below 10", &CheckSpeed},
        {"memory", "no memory held per object after MOD_CLOSE", &CheckMemory},
        {"pin-descriptions", "pins numbered 0..N-1, every field written on a marked record; sample pins, number defaults, an output",
         &CheckPinDescriptions},
        {"open", "MOD_OPEN selects a process routine and tells the host", &CheckOpen},
        {"lifecycle", "500 rounds of make, describe, open, one block, close; 8 objects alive at once",
         &CheckLifecycle},
        {"output-contract", "each call writes exactly its run of the outputs and reads only its run of the inputs",
         &CheckOutputContract},
        {"block-sizes", "counts 0 to 16384, odd and tiny ones, 200 random runs, negative counts",
         &CheckBlockSizes},
        {"buffer-wiring", "an output on each input's buffer gives what separate buffers give",
         &CheckBufferWiring},
        {"hostile-inputs", "NaN, infinities, huge values, subnormals, -0 and DC on every input",
         &CheckHostileInputs},
        {"silence", "signal, then every input at its default: no subnormal output once it settles", &CheckSilence},
        {"sample-rate", "48 kHz, 96 kHz, 44.1 kHz on a live object: output flows, stays finite, matches a fresh one",
         &CheckSampleRate},
        {"dispatcher", "every opcode from -1 to 100 and random ones; pin queries out of range",
         &CheckDispatcher},
        {"events", "every event type, early, late and on time, naming pins in and out of range",
         &CheckEvents},
        {"odd-hosts", "pin counts -1 to 64 and too large, no host callback, repeated Open",
         &CheckOddHosts},
        {"threads", "8 objects opened and processed at once on 8 threads", &CheckThreads},
        {"random-actions", "seeded random host action sequences over every entry point",
         &CheckRandomActions},
    };
    return checks;
}

// Compares whole names, case included, and returns the first match, so a second entry of the same
// name would never be found. An unknown name gives null, which the child skips.
const Check* FindCheck(const std::string& name) {
    for (const Check& check : AllChecks())
        if (name == check.name) return &check;
    return nullptr;
}

// Depends on nothing but seed and name: neither a check's place in the table nor the draws of
// other checks shift its sequence. With seed 0 the generator starts from the hash itself.
SeededRandom CheckRandom(uint64_t seed, const char* check_name) {
    // FNV-1a of the name, mixed into the seed.
    uint64_t hash = 0xCBF29CE484222325ull;
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // make the hash differ between platforms. The product wraps modulo 2^64, as unsigned
    // arithmetic does.
    for (const char* c = check_name; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001B3ull;
    return SeededRandom(seed ^ hash);
}

}  // namespace ztvalidate
