// Turns bytes into a sequence of host actions against a library (make,
// describe, open with a pin count, dispatch, event, process with start, count
// and input values, close, clock changes) and plays it, checking every
// process call as ModuleRig does and every dispatcher answer against the
// opcode table. The libFuzzer target feeds it fuzzer input; ztvalidate's
// random-actions check feeds it seeded random bytes; the regression tests
// replay saved inputs. Any byte string is a valid script.
#ifndef ZTVALIDATE_HOSTACTIONS_H
#define ZTVALIDATE_HOSTACTIONS_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/validate/Checks.h"
#include "host/validate/Findings.h"
#include "host/validate/ModuleInfo.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {

class HostActions {
public:
    // With reports set (library linked in) and a framework module, the contract
    // reports are checked too: where the rules give one, and that process
    // calls and well-formed requests give none.
    HostActions(const testhost::PluginLibrary& library, const ModuleInfo& info,
                ContractReportCount reports = nullptr);
    ~HostActions();

    // Plays one script; objects it leaves alive are closed at the end.
    void Play(const uint8_t* data, std::size_t size, Findings& findings);

    static constexpr int kMaxActions = 256;
    static constexpr int kMaxSamples = 1 << 16;  // per script

private:
    class Reader;
    void Make(Reader& script, Findings& findings);
    void Dispatch(Reader& script, Findings& findings);
    void Event(Reader& script, Findings& findings);
    void Process(Reader& script, Findings& findings);
    ModuleRig* Slot(Reader& script);
    uint64_t Reports() const { return m_reports ? m_reports() : 0; }
    bool CheckingReports() const { return m_reports && m_info.framework(); }

    const testhost::PluginLibrary& m_library;
    const ModuleInfo& m_info;
    ContractReportCount m_reports;
    static constexpr int kSlots = 4;
    std::unique_ptr<ModuleRig> m_slots[kSlots];
    bool m_with_callback[kSlots] = {};
    long m_samples = 0;
};

}  // namespace ztvalidate

#endif
