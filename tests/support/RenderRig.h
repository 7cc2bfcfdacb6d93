// Renders a module through the test host as a host would, pins named: on a
// fresh thread (so a per-thread random sequence starts afresh), the inputs'
// samples in buffers of their own, the blocks cycled, each block at its own
// start offset in the buffers. Used by the tests that compare a module's
// output with a model or with another build, to the bit.
#ifndef TESTS_SUPPORT_RENDERRIG_H
#define TESTS_SUPPORT_RENDERRIG_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/testhost/FreshThread.h"
#include "host/testhost/HostedModule.h"
#include "host/testhost/PluginLibrary.h"

struct RenderRig {
    std::map<std::string, std::vector<float>> inputs;  // by pin name, all of one length
    std::string output = "Out";
    // The input whose buffer the output shares (in-place processing); empty
    // for a buffer of its own, filled with -7 before the render.
    std::string in_place_of;
    std::vector<int32_t> blocks = {1, 63, 256, 1000, 7, 1024};
    // How a block reaches the module; the test host's process call unless set
    // (a test may call the record's entry in some other way).
    std::function<void(testhost::HostedModule&, int32_t start, int32_t count)> process;

    // The output's samples; a test failure and no samples when a named pin
    // is missing or the module refuses.
    std::vector<float> Render(const testhost::PluginLibrary& library) const {
        std::vector<float> result;
        OnFreshThread([&] {
            auto hosted = testhost::HostedModule::Create(library);
            ASSERT_TRUE(hosted);
            const std::vector<testhost::PinInfo>& pins = hosted->DescribePins();
            auto index = [&](const std::string& name) {
                for (const testhost::PinInfo& pin : pins)
                    if (pin.name == name) return pin.index;
                ADD_FAILURE() << "the module has no pin " << name;
                return -1;
            };
            hosted->Open();
            std::map<std::string, std::vector<float>> work = inputs;
            const size_t n = work.empty() ? 0 : work.begin()->second.size();
            std::vector<float> own(n, -7.0f);
            float* out = in_place_of.empty() ? own.data() : work[in_place_of].data();
            for (auto& input : work) {
                const int32_t pin = index(input.first);
                if (pin < 0) return;
                hosted->BindBuffer(pin, input.second.data());
            }
            const int32_t out_pin = index(output);
            if (out_pin < 0) return;
            hosted->BindBuffer(out_pin, out);
            size_t done = 0;
            for (size_t b = 0; done < n; ++b) {
                const size_t count = std::min<size_t>(static_cast<size_t>(blocks[b % blocks.size()]), n - done);
                if (process)
                    process(*hosted, static_cast<int32_t>(done), static_cast<int32_t>(count));
                else
                    hosted->Process(static_cast<int32_t>(done), static_cast<int32_t>(count));
                done += count;
            }
            result.assign(out, out + n);
        });
        return result;
    }
};

#endif
