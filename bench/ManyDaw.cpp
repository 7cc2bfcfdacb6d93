// The DAW plug-ins beside the DLL, in one run: many instances round-robin,
// one block each, of Module.ztp (loaded as its host loads it), of the LV2
// Krakle and Krakle Stereo (the bundle's shared object through
// lv2_descriptor) and of the CLAP Krakle and Krakle Stereo (the .clap files
// through clap_entry, as a CLAP host drives them: one process call a block,
// with no events while the setting holds) and of the VST3 Krakle (the
// bundle's binary through its factory, DawVst3.h: one process call a block,
// no parameter changes while the setting holds). A stereo plug-in's time is given
// per sample of its output, two a frame, so that it compares with the DLL's
// one channel (two DLL instances give as many samples). Every
// instance holds its own setting (Gain 0.5 to 1 across the instances, Range
// 1, Sparse 0.4); the DAW plug-ins run at their defaults otherwise: 0 dB,
// limited (the limit's pass is part of what they cost). For every block size
// and instance count the six are timed one after the other, in a new
// random order each repetition, each after a warm-up round.
//   krakle_daw_instances --dll=Module.ztp --lv2=krakle.so --clap=krakle.clap
//                        --clap-stereo=krakle-stereo.clap --vst3=krakle.vst3
//                        [--repetitions=N] [--min-time=SECONDS] [--instances=1,256] [--blocks=64,1024]
// Prints, after lines starting with #, a line "BLOCK INSTANCES DLL LV2 CLAP
// LV2-STEREO CLAP-STEREO VST3" for every block size, instance count and
// repetition: the six's ns per sample timed one after the other
// (bench/DawReport.py prints the table and the goals). Exits 1 when a plug-in cannot be loaded or made, 2 on a bad argument.
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSetup.h"
#include "DawVst3.h"
#include "HostedNoise.h"
#include "ManyInstances.h"

namespace {

using bench::many::Instance;

class DllInstance : public Instance {
public:
    explicit DllInstance(std::unique_ptr<bench::HostedNoise> noise) : m_noise(std::move(noise)) {}
    void Process(float* gain, float* range, float* sparse, float* out, int32_t count) override {
        m_noise->Process(gain, range, sparse, out, count);
    }

private:
    std::unique_ptr<bench::HostedNoise> m_noise;
};

// Krakle Stereo's right channel: port 7, into a buffer of the instance's own.
constexpr uint32_t kLv2StereoRight = 7;

class Lv2Instance : public Instance {
public:
    Lv2Instance(const LV2_Descriptor* descriptor, LV2_Handle handle, bool stereo, int32_t block)
        : m_descriptor(descriptor), m_handle(handle), m_right(stereo ? static_cast<size_t>(block) : 0) {
        if (stereo) m_descriptor->connect_port(m_handle, kLv2StereoRight, m_right.data());
        m_descriptor->activate(m_handle);
    }
    ~Lv2Instance() override {
        if (m_descriptor->deactivate) m_descriptor->deactivate(m_handle);
        m_descriptor->cleanup(m_handle);
    }
    // Control ports: each input's first sample.
    void Process(float* gain, float* range, float* sparse, float* out, int32_t count) override {
        m_descriptor->connect_port(m_handle, 0, gain);
        m_descriptor->connect_port(m_handle, 1, range);
        m_descriptor->connect_port(m_handle, 2, sparse);
        m_descriptor->connect_port(m_handle, 3, out);
        m_descriptor->run(m_handle, static_cast<uint32_t>(count));
    }

private:
    const LV2_Descriptor* m_descriptor;
    LV2_Handle m_handle;
    std::vector<float> m_right;
};

// The CLAP plug-in's parameters 0 to 2 are Gain, Range and Sparse.
class ClapInstance : public Instance {
public:
    ClapInstance(const clap_plugin_t* plugin, bool stereo, int32_t block)
        : m_plugin(plugin), m_right(stereo ? static_cast<size_t>(block) : 0) {}
    ~ClapInstance() override {
        m_plugin->stop_processing(m_plugin);
        m_plugin->deactivate(m_plugin);
        m_plugin->destroy(m_plugin);
    }
    void Process(float* gain, float* range, float* sparse, float* out, int32_t count) override {
        const float values[3] = {gain[0], range[0], sparse[0]};
        m_events.clear();
        for (uint32_t id = 0; id < 3; ++id) {
            if (values[id] == m_values[id]) continue;
            m_values[id] = values[id];
            clap_event_param_value_t event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = id;
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = values[id];
            m_events.push_back(event);
        }
        float* channels[2] = {out, m_right.data()};
        clap_audio_buffer_t output = {channels, nullptr, m_right.empty() ? 1u : 2u, 0, 0};
        const clap_input_events_t in = {this, Size, Get};
        const clap_output_events_t out_events = {nullptr, Push};
        clap_process_t process{};
        process.steady_time = m_time;
        process.frames_count = static_cast<uint32_t>(count);
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = &in;
        process.out_events = &out_events;
        m_plugin->process(m_plugin, &process);
        m_time += count;
    }

private:
    static uint32_t Size(const clap_input_events_t* list) {
        return static_cast<uint32_t>(static_cast<const ClapInstance*>(list->ctx)->m_events.size());
    }
    static const clap_event_header_t* Get(const clap_input_events_t* list, uint32_t i) {
        return &static_cast<const ClapInstance*>(list->ctx)->m_events[i].header;
    }
    static bool Push(const clap_output_events_t*, const clap_event_header_t*) { return true; }

    const clap_plugin_t* m_plugin;
    std::vector<clap_event_param_value_t> m_events;
    std::vector<float> m_right;
    float m_values[3] = {-1.0f, -1.0f, -1.0f};
    int64_t m_time = 0;
};

const void* HostExtension(const clap_host_t*, const char*) { return nullptr; }
void HostNothing(const clap_host_t*) {}
const clap_host_t kClapHost = {CLAP_VERSION_INIT, nullptr, "krakle_daw_instances", "Krakle", "", "1.0",
                               HostExtension, HostNothing, HostNothing, HostNothing};

using Factory = std::function<std::unique_ptr<Instance>(int32_t block, std::string& error)>;

std::vector<int32_t> g_instances = {1, 256};
std::vector<int32_t> g_blocks = {64, 1024};

// A CLAP file's first plug-in, through its entry and factory; null when it
// cannot be loaded.
const clap_plugin_factory_t* OpenClap(const std::string& path, const char*& id) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto* entry = library ? static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry")) : nullptr;
    const clap_plugin_factory_t* factory =
        entry && entry->init(path.c_str())
            ? static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID))
            : nullptr;
    if (!factory || factory->get_plugin_count(factory) < 1) return nullptr;
    id = factory->get_plugin_descriptor(factory, 0)->id;
    return factory;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dll_path, lv2_path, clap_path, clap_stereo_path, vst3_path;
    bench::many::Options options;
    options.repetitions = 9;
    options.instances = g_instances;
    options.blocks = g_blocks;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dll=", 6) == 0) dll_path = argv[i] + 6;
        else if (std::strncmp(argv[i], "--lv2=", 6) == 0) lv2_path = argv[i] + 6;
        else if (std::strncmp(argv[i], "--clap=", 7) == 0) clap_path = argv[i] + 7;
        else if (std::strncmp(argv[i], "--clap-stereo=", 14) == 0) clap_stereo_path = argv[i] + 14;
        else if (std::strncmp(argv[i], "--vst3=", 7) == 0) vst3_path = argv[i] + 7;
        else rest.push_back(argv[i]);
    }
    if (dll_path.empty() || lv2_path.empty() || clap_path.empty() || clap_stereo_path.empty() || vst3_path.empty() ||
        !bench::many::Parse(static_cast<int>(rest.size()), rest.data(), "--unused=", options)) {
        std::fprintf(stderr, "usage: krakle_daw_instances --dll=Module.ztp --lv2=krakle.so --clap=krakle.clap "
                             "--clap-stereo=krakle-stereo.clap --vst3=krakle.vst3 "
                             "[--repetitions=N] [--min-time=SECONDS] [--instances=1,256] [--blocks=64,1024]\n");
        return 2;
    }
    bench::Libraries libraries;
    std::string error;
    if (!bench::SetUp(dll_path, libraries, error)) {
        std::fprintf(stderr, "krakle_daw_instances: %s\n", error.c_str());
        return 1;
    }
    const testhost::PluginLibrary& dll = *libraries.dll;

    void* lv2_library = dlopen(lv2_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto lv2_entry = lv2_library ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(lv2_library, "lv2_descriptor")) : nullptr;
    const LV2_Descriptor* lv2 = nullptr;
    const LV2_Descriptor* lv2_stereo = nullptr;
    for (uint32_t i = 0; lv2_entry && lv2_entry(i); ++i) {
        if (std::strcmp(lv2_entry(i)->URI, "urn:krakle:lv2:krakle-controls") == 0) lv2 = lv2_entry(i);
        if (std::strcmp(lv2_entry(i)->URI, "urn:krakle:lv2:krakle-stereo") == 0) lv2_stereo = lv2_entry(i);
    }
    const char* clap_id = nullptr;
    const char* clap_stereo_id = nullptr;
    const clap_plugin_factory_t* clap_factory = OpenClap(clap_path, clap_id);
    const clap_plugin_factory_t* clap_stereo_factory = OpenClap(clap_stereo_path, clap_stereo_id);
    if (!lv2 || !lv2_stereo || !clap_factory || !clap_stereo_factory) {
        std::fprintf(stderr, "krakle_daw_instances: an LV2 or a CLAP plug-in cannot be loaded\n");
        return 1;
    }
    bench::Vst3Module vst3;
    if (!vst3.Open(vst3_path, error)) {
        std::fprintf(stderr, "krakle_daw_instances: %s\n", error.c_str());
        return 1;
    }

    const auto lv2_factory = [](const LV2_Descriptor* descriptor, bool stereo) {
        return [descriptor, stereo](int32_t block, std::string& why) -> std::unique_ptr<Instance> {
            LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, "", nullptr);
            if (!handle) {
                why = "LV2 instantiate refused";
                return nullptr;
            }
            return std::unique_ptr<Instance>(new Lv2Instance(descriptor, handle, stereo, block));
        };
    };
    const auto clap_instance_factory = [](const clap_plugin_factory_t* factory, const char* id, bool stereo) {
        return [factory, id, stereo](int32_t block, std::string& why) -> std::unique_ptr<Instance> {
            const clap_plugin_t* plugin = factory->create_plugin(factory, &kClapHost, id);
            if (!plugin || !plugin->init(plugin) || !plugin->activate(plugin, 48000.0, 1, static_cast<uint32_t>(block)) ||
                !plugin->start_processing(plugin)) {
                why = "the CLAP plug-in was not made and activated";
                return nullptr;
            }
            return std::unique_ptr<Instance>(new ClapInstance(plugin, stereo, block));
        };
    };
    const char* names[] = {"Module.ztp", "LV2", "CLAP", "LV2 Stereo", "CLAP Stereo", "VST3"};
    // Output samples a frame: the stereo plug-ins' times are per sample of their output.
    const int channels[] = {1, 1, 1, 2, 2, 1};
    const Factory factories[] = {
        [&dll](int32_t block, std::string& why) -> std::unique_ptr<Instance> {
            std::unique_ptr<bench::HostedNoise> noise = bench::HostedNoise::Open(dll, block, why);
            if (!noise) return nullptr;
            return std::unique_ptr<Instance>(new DllInstance(std::move(noise)));
        },
        lv2_factory(lv2, false),
        clap_instance_factory(clap_factory, clap_id, false),
        lv2_factory(lv2_stereo, true),
        clap_instance_factory(clap_stereo_factory, clap_stereo_id, true),
        [&vst3](int32_t block, std::string& why) { return bench::Vst3Instance::Make(vst3, block, why); },
    };
    constexpr int kSubjects = 6;

    const int32_t most = *std::max_element(options.instances.begin(), options.instances.end());
    struct Row {
        int32_t block, instances;
        long rounds[kSubjects];
        std::vector<double> ns[kSubjects];
    };
    std::vector<bench::many::Patch> patches;  // block-major, then subject
    for (const int32_t block : options.blocks) {
        for (int s = 0; s < kSubjects; ++s) {
            bench::many::Patch patch;
            patch.block = block;
            for (int32_t i = 0; i < most; ++i) {
                std::unique_ptr<Instance> instance = factories[s](block, error);
                if (!instance) {
                    std::fprintf(stderr, "krakle_daw_instances: %s instance %d: %s\n", names[s], i, error.c_str());
                    return 1;
                }
                patch.noise.push_back(std::move(instance));
            }
            patch.out.assign(static_cast<size_t>(most) * static_cast<size_t>(block), 0.0f);
            patch.inputs.reset(new bench::many::InputPool(most, block));
            patch.floor.reset(new bench::many::ManyFloor(most));
            patches.push_back(std::move(patch));
        }
    }
    const auto patch_of = [&](size_t b, int s) -> bench::many::Patch& { return patches[b * kSubjects + s]; };
    std::vector<Row> rows;
    std::vector<size_t> row_block;
    for (size_t b = 0; b < options.blocks.size(); ++b) {
        for (const int32_t n : options.instances) {
            Row row{options.blocks[b], n, {}, {}};
            for (int s = 0; s < kSubjects; ++s)
                row.rounds[s] = bench::many::Calibrate(patch_of(b, s), bench::many::Case::kHeld, n, options.min_time);
            rows.push_back(row);
            row_block.push_back(b);
        }
    }
    std::mt19937 random(12345u);
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int r = 0; r < options.repetitions; ++r) {
        std::shuffle(order.begin(), order.end(), random);
        for (const size_t i : order) {
            Row& row = rows[i];
            int subjects[kSubjects] = {0, 1, 2, 3, 4, 5};
            std::shuffle(subjects, subjects + kSubjects, random);
            double ns[kSubjects] = {};
            for (const int s : subjects) {
                bench::many::Patch& patch = patch_of(row_block[i], s);
                ns[s] = bench::many::NsPerSample(patch.Seconds(bench::many::Case::kHeld, row.instances, row.rounds[s]),
                                                 row.rounds[s], row.instances, row.block) /
                        channels[s];
            }
            for (int s = 0; s < kSubjects; ++s) row.ns[s].push_back(ns[s]);
        }
    }
    std::printf("# krakle_daw_instances: %d repetitions; held settings; the DAW plug-ins at 0 dB, limited\n",
                options.repetitions);
    std::printf("# block instances Module.ztp-ns LV2-ns CLAP-ns LV2-Stereo-ns CLAP-Stereo-ns VST3-ns (the stereo plug-ins' "
                "per sample of their output), a line a repetition\n");
    for (const Row& row : rows) {
        for (size_t r = 0; r < row.ns[0].size(); ++r)
            std::printf("%d %d %.4f %.4f %.4f %.4f %.4f %.4f\n", row.block, row.instances, row.ns[0][r], row.ns[1][r],
                        row.ns[2][r], row.ns[3][r], row.ns[4][r], row.ns[5][r]);
    }
    return 0;
}
