// A Krakle VST3 plug-in as krakle_daw_instances drives it, the way a DAW
// does while a setting holds: the bundle's binary opened and entered, its
// first audio module class made through the factory, initialised, set up
// for real-time 32-bit processing, its output bus and itself activated,
// then one process call a block with no parameter changes and a process
// context with the project time, the tempo and the transport stopped (DPF's
// C rendering of the VST3 interfaces, no Steinberg SDK). The process data
// and its context are the instance's, made once and only their moving
// fields set a block, as DAWs keep them per track: zeroed afresh each call
// they cost the harness about 13 ns a block, which is no part of the
// plug-in's cost. Linux only, as the rest of the benchmark.
#ifndef KRAKLE_BENCH_DAWVST3_H
#define KRAKLE_BENCH_DAWVST3_H

#include <dlfcn.h>
#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/factory.h>

#include <cstring>
#include <string>
#include <vector>

#include "ManyInstances.h"

namespace bench {

// The VST3 module: its factory and first audio module class, null when the
// bundle is none.
class Vst3Module {
public:
    // bundle: NAME.vst3, its binary Contents/x86_64-linux/NAME.so.
    bool Open(const std::string& bundle, std::string& error) {
        std::string path = bundle;
        while (!path.empty() && path.back() == '/') path.pop_back();
        const std::string leaf = path.substr(path.find_last_of('/') + 1);
        const std::string binary = path + "/Contents/x86_64-linux/" + leaf.substr(0, leaf.rfind(".vst3")) + ".so";
        void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = library ? reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry")) : nullptr;
        const auto get_factory = library ? reinterpret_cast<void* (*)()>(dlsym(library, "GetPluginFactory")) : nullptr;
        if (!entry || !get_factory || !entry(library)) {
            error = binary + ": no VST3 module";
            return false;
        }
        m_factory = static_cast<v3_plugin_factory**>(get_factory());
        for (int32_t i = 0, count = m_factory ? v3_cpp_obj(m_factory)->num_classes(m_factory) : 0; i < count; ++i) {
            v3_class_info info{};
            if (v3_cpp_obj(m_factory)->get_class_info(m_factory, i, &info) != V3_OK) continue;
            if (std::strcmp(info.category, "Audio Module Class") != 0) continue;
            std::memcpy(m_class, info.class_id, sizeof m_class);
            return true;
        }
        error = binary + ": no audio module class";
        return false;
    }
    v3_plugin_factory** Factory() const { return m_factory; }
    const v3_tuid& Class() const { return m_class; }

private:
    v3_plugin_factory** m_factory = nullptr;
    v3_tuid m_class = {};
};

// An empty list of parameter changes, as a host hands one for the
// plug-in's output changes (it takes none: Krakle has no output parameters).
struct NoChanges {
    static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
        const bool known = std::memcmp(iid, v3_funknown_iid, sizeof(v3_tuid)) == 0 ||
                           std::memcmp(iid, v3_param_changes_iid, sizeof(v3_tuid)) == 0;
        *obj = known ? self : nullptr;
        return known ? V3_OK : V3_NO_INTERFACE;
    }
    static uint32_t V3_API Ref(void*) { return 1; }
    static uint32_t V3_API Unref(void*) { return 1; }
    static int32_t V3_API Count(void*) { return 0; }
    static v3_param_value_queue** V3_API Data(void*, int32_t) { return nullptr; }
    static v3_param_value_queue** V3_API Add(void*, v3_param_id*, int32_t*) { return nullptr; }
    struct Table {
        v3_funknown unknown;
        v3_param_changes changes;
    };
    static constexpr Table kTable = {{Query, Ref, Unref}, {Count, Data, Add}};
    const Table* table = &kTable;
    v3_param_changes** Handle() { return reinterpret_cast<v3_param_changes**>(this); }
};

class Vst3Instance : public many::Instance {
public:
    // Null (and error set) when the plug-in was not made and activated.
    static std::unique_ptr<many::Instance> Make(const Vst3Module& module, int32_t block, std::string& error) {
        void* object = nullptr;
        v3_plugin_factory** factory = module.Factory();
        if (v3_cpp_obj(factory)->create_instance(factory, module.Class(), v3_component_iid, &object) != V3_OK ||
            !object) {
            error = "the VST3 factory made no component";
            return nullptr;
        }
        std::unique_ptr<Vst3Instance> instance(new Vst3Instance(static_cast<v3_component**>(object), block));
        if (!instance->Start(error)) return nullptr;
        return std::unique_ptr<many::Instance>(instance.release());
    }
    ~Vst3Instance() override {
        if (m_processor) {
            v3_cpp_obj(m_processor)->set_processing(m_processor, false);
            v3_cpp_obj(m_component)->set_active(m_component, false);
            v3_cpp_obj_unref(m_processor);
        }
        v3_cpp_obj_terminate(m_component);
        v3_cpp_obj_unref(m_component);
    }
    void Process(float*, float*, float*, float* out, int32_t count) override {
        m_channels[0] = out;
        m_context.continuous_time_in_samples = m_time;
        m_data.nframes = count;
        v3_cpp_obj(m_processor)->process(m_processor, &m_data);
        m_time += count;
    }

private:
    Vst3Instance(v3_component** component, int32_t block) : m_component(component), m_block(block) {}
    bool Start(std::string& error) {
        if (v3_cpp_obj_initialize(m_component, nullptr) != V3_OK) {
            error = "the VST3 component refused to initialise";
            return false;
        }
        if (v3_cpp_obj_query_interface(m_component, v3_audio_processor_iid, &m_processor) != V3_OK || !m_processor) {
            m_processor = nullptr;
            error = "the VST3 component has no audio processor";
            return false;
        }
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, m_block, 48000.0};
        if (v3_cpp_obj(m_processor)->setup_processing(m_processor, &setup) != V3_OK ||
            v3_cpp_obj(m_component)->activate_bus(m_component, V3_AUDIO, V3_OUTPUT, 0, true) != V3_OK ||
            v3_cpp_obj(m_component)->set_active(m_component, true) != V3_OK) {
            error = "the VST3 plug-in was not set up and activated";
            return false;
        }
        v3_cpp_obj(m_processor)->set_processing(m_processor, true);
        m_output.num_channels = 1;
        m_output.channel_buffers_32 = m_channels;
        m_context.state = V3_PROCESS_CTX_PROJECT_TIME_VALID | V3_PROCESS_CTX_CONT_TIME_VALID | V3_PROCESS_CTX_TEMPO_VALID;
        m_context.sample_rate = 48000.0;
        m_context.bpm = 120.0;
        m_data.process_mode = V3_REALTIME;
        m_data.symbolic_sample_size = V3_SAMPLE_32;
        m_data.num_output_buses = 1;
        m_data.outputs = &m_output;
        m_data.output_params = m_no_changes.Handle();
        m_data.ctx = &m_context;
        return true;
    }

    v3_component** m_component;
    v3_audio_processor** m_processor = nullptr;
    int32_t m_block;
    int64_t m_time = 0;
    NoChanges m_no_changes;
    float* m_channels[1] = {};
    v3_audio_bus_buffers m_output{};
    v3_process_context m_context{};
    v3_process_data m_data{};
};

}  // namespace bench

#endif
