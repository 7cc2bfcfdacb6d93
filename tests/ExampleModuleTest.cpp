// The example module's own behaviour, linked in: what the validator cannot
// see from outside (its status report and the callback it asks for).
#include <gtest/gtest.h>

#include <vector>

#include "RingModulator.h"
#include "tests/support/RecordingHost.h"

namespace {

// Stores a buffer in a pin's module variable, as the host does.
void Bind(RingModulator& module, int32_t pin, float* buffer) {
    PinProperties p{};
    ASSERT_TRUE(module.GetPinProperties(pin, &p));
    *static_cast<float**>(p.value_address) = buffer;
}

}  // namespace

TEST(RingModulator, ReportsOutStreamingAndEndsItsFadeOnItsCallback) {
    RecordingHost host;
    host.clock = 1000;
    host.pin_count = 3;
    auto* module = new RingModulator(RecordingHost::callback(), host.handle());
    ModuleRecord* record = module->GetRecord();
    record->dispatcher(record, MOD_OPEN, 0, 0, nullptr, 0.0f);

    const RecordedCall* status = nullptr;
    const RecordedCall* callback = nullptr;
    for (const RecordedCall& c : host.calls) {
        if (c.opcode == HOST_SET_PIN_STATUS) status = &c;
        if (c.opcode == HOST_ADD_EVENT) callback = &c;
    }
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->index, RingModulator::kOut);
    EXPECT_EQ(status->value, STATUS_STREAMING);
    EXPECT_EQ(status->pointer, 1000u);
    ASSERT_NE(callback, nullptr);
    ModuleEvent event = callback->event;
    EXPECT_EQ(event.event_type, EV_CALLBACK);
    EXPECT_EQ(event.time_stamp, 1000u + RingModulator::kFadeSamples);

    std::vector<float> carrier(4, 2.0f), modulator(4, 3.0f), out(4, -1.0f);
    Bind(*module, RingModulator::kCarrier, carrier.data());
    Bind(*module, RingModulator::kModulator, modulator.data());
    Bind(*module, RingModulator::kOut, out.data());
    record->process(record->object, 0, 4);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 6.0f / 256, 12.0f / 256, 18.0f / 256}));

    // The host skipped blocks: its clock reaches the callback's time before
    // the fade's samples were processed, and the callback ends the fade.
    host.clock = event.time_stamp;
    record->event(record->object, &event);
    record->process(record->object, 0, 4);
    EXPECT_EQ(out, std::vector<float>(4, 6.0f));

    EXPECT_EQ(record->dispatcher(record, MOD_CLOSE, 0, 0, nullptr, 0.0f), 1);
}
