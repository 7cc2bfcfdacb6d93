// The shared object's one export, lv2_descriptor, and the C entries of the
// three plug-ins. Nothing throws out of them: instantiate returns null when an
// instance cannot be allocated.
#include <lv2/core/lv2.h>

#include <lv2/urid/urid.h>

#include <cstring>
#include <new>

#include "KrakleInstance.h"
#include "PluginUris.h"

namespace krakle_lv2 {

namespace {

// The handle is the pointer Instantiate returned, so the cast back restores the same type.
KrakleInstance* AsInstance(LV2_Handle handle) noexcept {
    return static_cast<KrakleInstance*>(handle);
}

// The feature list ends with a null entry and may itself be null. Without urid:map, map stays null
// and the instance ignores transport messages.
template <krakle_daw::Layout kLayout>
LV2_Handle Instantiate(const LV2_Descriptor*, double sample_rate, const char*, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) {
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
        }
    }
    return new (std::nothrow) KrakleInstance(kLayout, sample_rate, map);
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
    AsInstance(handle)->ConnectPort(port, data);
}

void Activate(LV2_Handle handle) { AsInstance(handle)->Activate(); }

// RunAs does not check the instance's own layout, so a descriptor must pair this with the
// Instantiate of the same layout.
template <krakle_daw::Layout kLayout>
void Run(LV2_Handle handle, uint32_t sample_count) {
    AsInstance(handle)->RunAs<kLayout == krakle_daw::Layout::PER_SAMPLE>(sample_count);
}

// Nothing is released here; the instance lives on until Cleanup and can be activated again.
void Deactivate(LV2_Handle) {}

void Cleanup(LV2_Handle handle) { delete AsInstance(handle); }

const void* ExtensionData(const char*) { return nullptr; }

// A descriptor's place in this array is the index the host asks for.
const LV2_Descriptor kDescriptors[] = {
    {kPerSampleUri, Instantiate<krakle_daw::Layout::PER_SAMPLE>, ConnectPort, Activate, Run<krakle_daw::Layout::PER_SAMPLE>, Deactivate,
     Cleanup, ExtensionData},
    {kControlsUri, Instantiate<krakle_daw::Layout::MONO>, ConnectPort, Activate, Run<krakle_daw::Layout::MONO>, Deactivate,
     Cleanup, ExtensionData},
    {kStereoUri, Instantiate<krakle_daw::Layout::STEREO>, ConnectPort, Activate, Run<krakle_daw::Layout::STEREO>, Deactivate, Cleanup,
     ExtensionData},
};

}  // namespace

}  // namespace krakle_lv2

// Indices 0 to 2 give a plug-in; 3 and above give null, which tells a host counting upwards that
// the list has ended.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    constexpr uint32_t count = sizeof krakle_lv2::kDescriptors / sizeof krakle_lv2::kDescriptors[0];
    return index < count ? &krakle_lv2::kDescriptors[index] : nullptr;
}
