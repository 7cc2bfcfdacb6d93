// Hosts that report odd pin counts (negative, zero, fewer or more pins than
// described, one too large to allocate), bind only the pins they count, give
// no callback at all, or open an object twice or three times. The module must
// keep to the output contract with whatever it has, and close cleanly.
#include <cstdint>
#include <limits>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"
#include "host/validate/StderrCapture.h"

namespace ztvalidate {
namespace {

constexpr int kBlock = 96;

struct Host {
    std::string name;
    ModuleRig::Options options;  // the host callback and the pin count
    bool bind_counted_only;  // the host binds only the pins it counts
    int opens;
};

std::vector<Host> Hosts() {
    std::vector<Host> hosts;
    const intptr_t counts[] = {-1, 0, 1, 3, 4, 5, 64, INT32_MAX};
    for (intptr_t count : counts) {
        hosts.push_back({std::to_string(count) + " pins", {true, true, count}, false, 1});
        hosts.push_back({std::to_string(count) + " pins, only those bound", {true, true, count}, true, 1});
    }
    if (sizeof(intptr_t) > 4) {
        const intptr_t huge = static_cast<intptr_t>(std::numeric_limits<intptr_t>::max() / 2);
        hosts.push_back({"a pin count past 32 bits", {true, true, huge}, false, 1});
    }
    hosts.push_back({"no host callback", {false, false, 0}, false, 1});
    hosts.push_back({"no host callback, opened twice", {false, false, 0}, false, 2});
    hosts.push_back({"opened twice", {true, false, 0}, false, 2});
    hosts.push_back({"opened three times, 64 pins", {true, true, 64}, false, 3});
    return hosts;
}

}  // namespace

void CheckOddHosts(CheckContext& context) {
    Findings& findings = context.findings;
    const std::vector<Host> hosts = Hosts();
    for (const Host& host : hosts) {
        auto rig = ModuleRig::Create(context.library, context.info, host.options);
        if (!rig) {
            findings.Fail(host.name + ": makeModule refused");
            continue;
        }
        rig->Allocate(kBlock);
        if (host.bind_counted_only)
            for (std::size_t pin = 0; pin < context.info.pins.size(); ++pin)
                if (static_cast<intptr_t>(pin) >= host.options.pin_count) rig->Wire(static_cast<int>(pin), -1);
        for (int open = 0; open < host.opens; ++open) {
            {
                Provoking provoking;  // the odd host's pin count, or no callback
                rig->Open();
            }
            for (int block = 0; block < 2; ++block) {
                rig->FillNormalInputs(context.random);
                rig->Process(0, kBlock, findings, host.name + ", open " + std::to_string(open + 1) + ", block " + std::to_string(block));
            }
            // Status events for every pin the host may think of, and a few more.
            const intptr_t last = host.options.pin_count < 0 || host.options.pin_count > 70 ? 70 : host.options.pin_count + 1;
            Provoking provoking;
            for (intptr_t pin = -1; pin <= last; ++pin) {
                ModuleEvent event{};
                event.time_stamp = rig->host().clock();
                event.event_type = EV_PIN_STATUS;
                event.int_value = STATUS_STREAMING;
                event.pointer_value = static_cast<uintptr_t>(pin);
                rig->host().Deliver(event);
            }
        }
        rig->FillNormalInputs(context.random);
        rig->Process(0, kBlock, findings, host.name + ", after the events");
        int32_t closed;
        {
            Provoking provoking;
            closed = rig->Close();
        }
        if (closed != 1) findings.Fail(host.name + ": MOD_CLOSE answers " + std::to_string(closed));
    }
    findings.Note(std::to_string(hosts.size()) + " odd hosts: the object kept the contract and closed");
}

}  // namespace ztvalidate
