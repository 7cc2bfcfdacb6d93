// MOD_OPEN selects a process routine: afterwards the record's process entry
// is no longer the do-nothing routine makeModule installed, and the host was
// told of the change (HOST_SET_PROCESS_FUNCTION). A module that forgets
// SetProcessFunction in its Open renders silence everywhere; this check says
// so instead of every later check reporting outputs not written.
#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {

void CheckOpen(CheckContext& context) {
    Findings& findings = context.findings;
    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) return findings.Fail("makeModule refused");
    const ZTProcessEntry made = rig->host().record()->process;
    rig->Allocate(64);
    rig->host().ClearCalls();
    rig->Open();
    const ZTProcessEntry opened = rig->host().record()->process;
    bool told = false;
    for (const testhost::HostCall& call : rig->host().calls()) told = told || call.opcode == HOST_SET_PROCESS_FUNCTION;

    if (opened == made && !told)
        return findings.Fail("Open selected no process routine: the record's process entry is still the one "
                             "makeModule gave and HOST_SET_PROCESS_FUNCTION was never called (SetProcessFunction "
                             "missing from Open?)");
    if (opened == made)
        findings.Fail("Open called HOST_SET_PROCESS_FUNCTION but the record's process entry is still the one "
                      "makeModule gave");
    else if (!told)
        findings.Fail("Open changed the record's process entry without HOST_SET_PROCESS_FUNCTION: the host "
                      "keeps calling the old one");
    if (!findings.ok()) return;
    rig->FillNormalInputs(context.random);
    rig->Process(0, 64, findings, "the first block after Open");
    findings.Note("Open selected a process routine and told the host; the first block wrote every output");
}

}  // namespace ztvalidate
