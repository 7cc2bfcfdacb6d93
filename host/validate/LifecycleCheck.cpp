// Objects made, opened, used and closed many times in one process, and
// several alive at once: each record is complete and stays as it was while
// the others come and go.
#include <cstring>
#include <vector>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

constexpr int kRounds = 500;
constexpr int kAliveAtOnce = 8;
constexpr int kBlock = 64;

// Compares pin by pin, in order. value_address is left out because it belongs to one object's own
// member and may differ between objects that are described alike.
bool SameDescription(const std::vector<testhost::PinInfo>& a, const std::vector<testhost::PinInfo>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].direction != b[i].direction || a[i].datatype != b[i].datatype ||
            a[i].flags != b[i].flags || a[i].default_text != b[i].default_text || a[i].extra_text != b[i].extra_text)
            return false;
    return true;
}

// The record as makeModule must hand it over.
void CheckRecord(ModuleRig& rig, Findings& findings, const std::string& context) {
    const ModuleRecord* record = rig.host().record();
    // Sized from the field itself, so the comparison below follows any change to the record's
    // layout.
    static const uint8_t zeros[sizeof record->reserved] = {};
    if (record->magic != ZT_RECORD_MAGIC) findings.Fail(context + ": record magic is not 0x5A54507B");
    if (record->version != ZT_RECORD_VERSION) findings.Fail(context + ": record version is not 1");
    // The handle must be the address of this rig's host object, so a handle left over from an
    // earlier or neighbouring object fails here.
    if (record->host_handle != static_cast<void*>(&rig.host())) findings.Fail(context + ": host_handle not kept");
    if (!record->object) findings.Fail(context + ": record has no object");
    if (record->spare != 0 || std::memcmp(record->reserved, zeros, sizeof zeros) != 0)
        findings.Fail(context + ": spare or reserved bytes are not 0");
    if (!record->dispatcher || !record->process || !record->event)
        findings.Fail(context + ": record lacks an entry");
}

}  // namespace

// Works in two phases: first one object at a time through its whole life, then several alive
// together while every second one is closed. Both compare with context.info, which was taken from
// an object made before the checks.
void CheckLifecycle(CheckContext& context) {
    Findings& findings = context.findings;
    // The failure limit is tested between rounds, so a broken module stops the loop early but the
    // round in progress still reports all it finds.
    for (int round = 0; round < kRounds && findings.failures() < 10; ++round) {
        const std::string where = "round " + std::to_string(round);
        auto rig = ModuleRig::Create(context.library, context.info);
        if (!rig) {
            findings.Fail(where + ": makeModule refused");
            break;
        }
        CheckRecord(*rig, findings, where);
        if (!SameDescription(rig->host().pins(), context.info.pins))
            findings.Fail(where + ": pin descriptions differ from the first object's");
        rig->Allocate(kBlock);
        rig->FillNormalInputs(context.random);
        // Before MOD_OPEN a process call does nothing.
        rig->Process(0, kBlock, findings, where + ", process before open");
        rig->Open();
        rig->Process(0, kBlock, findings, where);
        // Closed by hand to see the answer; the rig's destructor then finds the object no longer
        // alive and does not close it again.
        const int32_t answer = rig->Close();
        if (answer != 1) findings.Fail(where + ": MOD_CLOSE answers " + std::to_string(answer));
    }

    std::vector<std::unique_ptr<ModuleRig>> rigs;
    for (int i = 0; i < kAliveAtOnce; ++i) {
        auto rig = ModuleRig::Create(context.library, context.info);
        if (!rig) {
            findings.Fail("object " + std::to_string(i) + " of " + std::to_string(kAliveAtOnce) + ": makeModule refused");
            // Rigs already in the vector close their objects as it is destroyed.
            return;
        }
        rig->Allocate(kBlock);
        rig->Open();
        rigs.push_back(std::move(rig));
    }
    // All objects are open before the first one processes, so state wrongly shared between them
    // can show up in the output.
    for (std::size_t i = 0; i < rigs.size(); ++i) {
        rigs[i]->FillNormalInputs(context.random);
        rigs[i]->Process(0, kBlock, findings, "object " + std::to_string(i) + " of " + std::to_string(kAliveAtOnce));
    }
    // Close every second object; the others keep their records and work on.
    for (std::size_t closing = 0; closing < rigs.size(); closing += 2) {
        std::vector<ModuleRecord> before;
        // Closed objects get an empty placeholder, which keeps before[i] in step with rigs[i]. The
        // copies are taken anew for each closing, so a change is reported against the closing that
        // caused it.
        for (auto& rig : rigs) before.push_back(rig->alive() ? *rig->host().record() : ModuleRecord{});
        // Closes objects 0, 2, 4 and 6 in turn; 1, 3, 5 and 7 live through all four closings.
        if (rigs[closing]->Close() != 1) findings.Fail("closing object " + std::to_string(closing) + ": MOD_CLOSE does not answer 1");
        for (std::size_t i = 0; i < rigs.size(); ++i) {
            if (!rigs[i]->alive()) continue;
            const std::string where = "object " + std::to_string(i) + " after closing object " + std::to_string(closing);
            if (std::memcmp(rigs[i]->host().record(), &before[i], sizeof(ModuleRecord)) != 0)
                findings.Fail(where + ": its record changed");
            // DescribePins is called again here, so the surviving object has to answer after its
            // neighbour is gone.
            if (!SameDescription(rigs[i]->host().DescribePins(), context.info.pins))
                findings.Fail(where + ": its pin descriptions changed");
            rigs[i]->FillNormalInputs(context.random);
            rigs[i]->Process(0, kBlock, findings, where);
        }
    }
    findings.Note(std::to_string(kRounds) + " rounds in one process; " + std::to_string(kAliveAtOnce) +
                  " objects alive at once, closing each left the others intact");
}

}  // namespace ztvalidate
