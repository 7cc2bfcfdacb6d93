// The validator's checks: each a named routine that drives a library through
// its exports and records what it finds. Every check runs on a fresh thread
// with a random generator of its own, derived from the run's seed and the
// check's name, so --only NAME repeats exactly what a full run did.
#ifndef ZTVALIDATE_CHECKS_H
#define ZTVALIDATE_CHECKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/testhost/PluginLibrary.h"
#include "host/validate/Findings.h"
#include "host/validate/ModuleInfo.h"
#include "host/validate/SeededRandom.h"

namespace ztvalidate {

// A count of the contract reports the library made so far, when the library
// is linked in and the caller can count them; null through a loaded library.
using ContractReportCount = uint64_t (*)();

struct CheckContext {
    const testhost::PluginLibrary& library;
    const ModuleInfo& info;
    SeededRandom random;
    Findings findings;
    ContractReportCount contract_reports = nullptr;
};

struct Check {
    const char* name;
    const char* summary;
    void (*run)(CheckContext& context);
};

// Every check, in the order a run takes them.
const std::vector<Check>& AllChecks();
const Check* FindCheck(const std::string& name);

// The generator a check gets for a run with seed.
SeededRandom CheckRandom(uint64_t seed, const char* check_name);

// The checks, one file each.
void CheckExports(CheckContext& context);
void CheckPinDescriptions(CheckContext& context);
void CheckOpen(CheckContext& context);
void CheckSampleRate(CheckContext& context);
void CheckLifecycle(CheckContext& context);
void CheckOutputContract(CheckContext& context);
void CheckBlockSizes(CheckContext& context);
void CheckBufferWiring(CheckContext& context);
void CheckHostileInputs(CheckContext& context);
void CheckDispatcher(CheckContext& context);
void CheckEvents(CheckContext& context);
void CheckOddHosts(CheckContext& context);
void CheckThreads(CheckContext& context);
void CheckRealtime(CheckContext& context);
void CheckSpeed(CheckContext& context);
void CheckMemory(CheckContext& context);
void CheckSilence(CheckContext& context);

// The real-time factor below which the speed check warns.
constexpr double kSpeedMargin = 10.0;
void CheckRandomActions(CheckContext& context);

}  // namespace ztvalidate

#endif
