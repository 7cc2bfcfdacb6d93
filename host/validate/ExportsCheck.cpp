// getModuleProperties and makeModule: module 0 is described and made, every
// other index and type is refused, and the host's own bytes are left alone.
#include <cstring>

#include "host/validate/Checks.h"

namespace ztvalidate {
namespace {

// Neither null nor zero as a pointer or number, so bytes the module writes into the host's record
// stand out.
constexpr unsigned char kPattern = 0xA5;

}  // namespace

// Calls the two exported functions directly, without a ModuleRig. The properties of index 0 are
// read first because the refused indices are compared with their flags.
void CheckExports(CheckContext& context) {
    Findings& findings = context.findings;
    const auto get_properties = context.library.getModuleProperties();
    const auto make_module = context.library.makeModule();

    ModuleProperties properties;
    std::memset(&properties, kPattern, sizeof properties);
    if (get_properties(0, &properties) != 1) findings.Fail("getModuleProperties(0) does not answer 1");
    if (!properties.name || !properties.identifier || !properties.about)
        findings.Fail("getModuleProperties(0) leaves a text unset");
    // Looks at single bytes and stops at the first changed one, so an overwritten area gives one
    // failure and not one per byte.
    for (std::size_t i = 0; i < sizeof properties.host_data; ++i)
        if (reinterpret_cast<const unsigned char*>(properties.host_data)[i] != kPattern) {
            findings.Fail("getModuleProperties(0) wrote the host's bytes");
            break;
        }

    const int32_t other_indices[] = {1, 2, -1, 1000, INT32_MAX, INT32_MIN};
    for (int32_t index : other_indices) {
        ModuleProperties refused;
        std::memset(&refused, kPattern, sizeof refused);
        ModuleProperties untouched = refused;
        const int32_t answer = get_properties(index, &refused);
        // Taking over the flags after the call and before the comparison exempts that one field;
        // the other bytes must still be 0xA5.
        untouched.flags = refused.flags;  // written for every index
        if (answer != 0) findings.Fail("getModuleProperties(" + std::to_string(index) + ") answers " + std::to_string(answer));
        if (std::memcmp(&refused, &untouched, sizeof refused) != 0)
            findings.Fail("getModuleProperties(" + std::to_string(index) + ") wrote more than flags");
        if (refused.flags != properties.flags)
            findings.Fail("getModuleProperties(" + std::to_string(index) + ") flags differ from index 0's");
    }

    // Index 0 with type 1 is the pair that is accepted. The pairs here depart from it in one
    // place: {1, 1} has a wrong index, {0, 2} a wrong type.
    const struct {
        int32_t index, type;
    } refusals[] = {{1, 1}, {-1, 1}, {0, 0}, {0, 2}, {0, -1}, {INT32_MAX, 1}, {0, INT32_MIN}};
    for (const auto& refusal : refusals)
        if (ModuleRecord* record = make_module(refusal.index, refusal.type, nullptr, nullptr)) {
            findings.Fail("makeModule(" + std::to_string(refusal.index) + ", " + std::to_string(refusal.type) +
                          ") gives an object");
            // An object handed out against the rules still has to be closed, or it would be left
            // behind; no rig owns it here.
            record->dispatcher(record, MOD_CLOSE, 0, 0, nullptr, 0.0f);
        }

    // The counts come from the arrays, here 6 indices and 7 pairs, so the note stays right when an
    // entry is added.
    findings.Note("module 0 described; " + std::to_string(sizeof other_indices / sizeof *other_indices) +
                  " other indices and " + std::to_string(sizeof refusals / sizeof *refusals) +
                  " index/type pairs refused");
}

}  // namespace ztvalidate
