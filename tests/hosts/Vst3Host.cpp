// A small VST3 host for the tests (HostSession.h says what it does), on
// DPF's C rendering of the VST3 interfaces (travesty), without Steinberg's
// SDK. It opens a .vst3 bundle (Contents/x86_64-linux/NAME.so or
// Contents/x86_64-win/NAME.vst3) or the binary itself, runs the module's
// entry, and drives each audio module class as a DAW does: the component
// and its edit controller (the controller's state synchronised from the
// component's), parameter changes as queues of normalised points with their
// sample offsets, and a process context with the project time in samples,
// the continuous time and the playing flag.
#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>
#include <travesty/host.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "HostSession.h"
#include "SharedLibrary.h"

namespace {

using hosts::ParamEvent;
using hosts::ParamInfo;
using hosts::PluginInfo;
using hosts::Transport;

// travesty's result codes are COM's on Windows, beyond int's range as enumerators.
template <class Code>
v3_result Result(Code code) {
    // Both sides of a result check pass through this cast, so a code that a plug-in returns and a
    // V3_ enumerator compare as the same type.
    return static_cast<v3_result>(code);
}

// An array parameter is a pointer here, so the length has to come from the type: sizeof a would
// compare the bytes of a pointer's size and no more.
bool SameId(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

// Stops at a zero or after size units, so a title that fills its whole array needs no terminator.
// A unit of 128 or more becomes a question mark: 'é' (233) is written as '?'.
std::string Narrow(const int16_t* text, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && text[i]; ++i) out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

// The host's objects: a vtable pointer first, as the plug-in expects. Their
// lifetime is the host's (the reference counts are kept but free nothing).
template <class Self, class Interface>
struct HostObject {
    // The plug-in sees one flat run of function pointers: the three of v3_funknown, then the
    // interface's own. Both parts therefore stay in this order with nothing between them.
    struct Table {
        v3_funknown unknown;
        Interface methods;
    };
    // Has to stay at offset 0, because the Handle() casts pass the object itself as a pointer to
    // its table. A virtual function in a derived struct, or a member put before this one, would
    // move it and make the plug-in call through the wrong address.
    const Table* table;
    std::atomic<uint32_t> refs{1};

    // Answers to the base interface and to the one interface in Self::kIid. For any other id it
    // sets obj to null, so the plug-in is not left with an old pointer beside the error code.
    static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
        if (SameId(iid, v3_funknown_iid) || SameId(iid, Self::kIid)) {
            *obj = self;
            static_cast<HostObject*>(self)->refs++;
            return Result(V3_OK);
        }
        *obj = nullptr;
        return Result(V3_NO_INTERFACE);
    }
    static uint32_t V3_API Ref(void* self) { return ++static_cast<HostObject*>(self)->refs; }
    // Reaching zero deletes nothing: streams and change lists are locals of the host's methods,
    // and queues belong to a unique_ptr.
    static uint32_t V3_API Unref(void* self) { return --static_cast<HostObject*>(self)->refs; }
};

// A byte buffer that the plug-in reads its state from or writes it to. Reads and writes share one
// position, so a stream just written has to be rewound before it is read.
struct Stream : HostObject<Stream, v3_bstream> {
    static constexpr const uint8_t* kIid = v3_bstream_iid;
    std::vector<uint8_t> bytes;
    int64_t position = 0;

    static Stream& Of(void* self) { return *static_cast<Stream*>(self); }
    static v3_result V3_API Read(void* self, void* buffer, int32_t size, int32_t* done) {
        Stream& s = Of(self);
        // Never negative, as Seek refuses a position past the end and Read and Write leave it at
        // the end at most.
        const int64_t left = static_cast<int64_t>(s.bytes.size()) - s.position;
        // A read past the end is cut short and still succeeds; the plug-in learns it from done.
        // With 10 bytes, position 8 and size 4, left is 2, so 2 bytes are copied and done is 2.
        // The next read gives 0.
        const int32_t count = size < 0 ? 0 : static_cast<int32_t>(left < size ? left : size);
        if (count > 0) std::memcpy(buffer, s.bytes.data() + s.position, static_cast<size_t>(count));
        s.position += count;
        if (done) *done = count;
        return Result(V3_OK);
    }
    static v3_result V3_API Write(void* self, void* buffer, int32_t size, int32_t* done) {
        Stream& s = Of(self);
        if (size < 0) return Result(V3_INVALID_ARG);
        const size_t at = static_cast<size_t>(s.position);
        // Grows the buffer just as far as this write reaches and overwrites what lies before the
        // end: 4 bytes at position 8 of 10 make it 12 long, while 4 bytes at position 0 leave it
        // at 10.
        if (s.bytes.size() < at + static_cast<size_t>(size)) s.bytes.resize(at + static_cast<size_t>(size));
        std::memcpy(s.bytes.data() + at, buffer, static_cast<size_t>(size));
        s.position += size;
        if (done) *done = size;
        return Result(V3_OK);
    }
    static v3_result V3_API Seek(void* self, int64_t pos, int32_t mode, int64_t* result) {
        Stream& s = Of(self);
        // A mode other than current or end counts from the start.
        const int64_t base = mode == V3_SEEK_CUR ? s.position : mode == V3_SEEK_END ? static_cast<int64_t>(s.bytes.size()) : 0;
        // The end itself is a valid position, one past it is not. This keeps the position within
        // the buffer, which Read and Write count on.
        if (base + pos < 0 || base + pos > static_cast<int64_t>(s.bytes.size())) return Result(V3_INVALID_ARG);
        s.position = base + pos;
        if (result) *result = s.position;
        return Result(V3_OK);
    }
    static v3_result V3_API Tell(void* self, int64_t* pos) {
        if (pos) *pos = Of(self).position;
        return Result(V3_OK);
    }
    // The functions are matched to the interface by place, so their order has to be that of its
    // declaration.
    static constexpr Table kTable = {{Query, Ref, Unref}, {Read, Write, Seek, Tell}};
    Stream() { table = &kTable; }
    v3_bstream** Handle() { return reinterpret_cast<v3_bstream**>(this); }
};
// Before C++17 a static constexpr member whose address is taken needs this definition outside the
// struct; from C++17 on it is redundant but allowed.
constexpr Stream::Table Stream::kTable;

// The points of one parameter within one block, as pairs of sample offset and normalised value.
struct Queue : HostObject<Queue, v3_param_value_queue> {
    static constexpr const uint8_t* kIid = v3_param_value_queue_iid;
    v3_param_id id = 0;
    std::vector<std::pair<int32_t, double>> points;

    static Queue& Of(void* self) { return *static_cast<Queue*>(self); }
    static v3_param_id V3_API Id(void* self) { return Of(self).id; }
    static int32_t V3_API Count(void* self) { return static_cast<int32_t>(Of(self).points.size()); }
    static v3_result V3_API Get(void* self, int32_t index, int32_t* offset, double* value) {
        Queue& q = Of(self);
        if (index < 0 || static_cast<size_t>(index) >= q.points.size()) return Result(V3_INVALID_ARG);
        *offset = q.points[static_cast<size_t>(index)].first;
        *value = q.points[static_cast<size_t>(index)].second;
        return Result(V3_OK);
    }
    // Called by the plug-in on a queue it got from AddData. It appends as given, without the
    // merging of equal offsets that Changes::Add does for the host's own points.
    static v3_result V3_API Add(void* self, int32_t offset, double value, int32_t* index) {
        Queue& q = Of(self);
        q.points.emplace_back(offset, value);
        if (index) *index = static_cast<int32_t>(q.points.size() - 1);
        return Result(V3_OK);
    }
    static constexpr Table kTable = {{Query, Ref, Unref}, {Id, Count, Get, Add}};
    Queue() { table = &kTable; }
};
constexpr Queue::Table Queue::kTable;

// The parameter changes of one block, one queue for each parameter the host touched. Process makes
// two: one filled by the host as input, one the plug-in may write its output changes to.
struct Changes : HostObject<Changes, v3_param_changes> {
    static constexpr const uint8_t* kIid = v3_param_changes_iid;
    // Held by pointer so that a queue handed to the plug-in stays at its address when the vector
    // grows.
    std::vector<std::unique_ptr<Queue>> queues;

    static Changes& Of(void* self) { return *static_cast<Changes*>(self); }
    static int32_t V3_API Count(void* self) { return static_cast<int32_t>(Of(self).queues.size()); }
    static v3_param_value_queue** V3_API Data(void* self, int32_t index) {
        Changes& c = Of(self);
        if (index < 0 || static_cast<size_t>(index) >= c.queues.size()) return nullptr;
        return reinterpret_cast<v3_param_value_queue**>(c.queues[static_cast<size_t>(index)].get());
    }
    // The plug-in's output changes: not kept (a queue is handed out, then dropped).
    static v3_param_value_queue** V3_API AddData(void* self, v3_param_id* id, int32_t* index) {
        Changes& c = Of(self);
        c.queues.push_back(std::make_unique<Queue>());
        // A second call with the same id gets a second queue, as this list is not searched for
        // one.
        c.queues.back()->id = id ? *id : 0;
        if (index) *index = static_cast<int32_t>(c.queues.size() - 1);
        return reinterpret_cast<v3_param_value_queue**>(c.queues.back().get());
    }
    static constexpr Table kTable = {{Query, Ref, Unref}, {Count, Data, AddData}};
    Changes() { table = &kTable; }
    // A point at the offset of the queue's last point replaces it: a queue
    // holds one value per offset, the last the host gave.
    void Add(v3_param_id id, int32_t offset, double value) {
        for (auto& queue : queues) {
            if (queue->id == id) {
                // Compares with the last point alone, so the events of a parameter should come in
                // offset order: offsets 0, 64, 64 leave two points, the second with the later
                // value, but 64, 0, 64 would leave three.
                if (!queue->points.empty() && queue->points.back().first == offset) {
                    queue->points.back().second = value;
                } else {
                    queue->points.emplace_back(offset, value);
                }
                return;
            }
        }
        queues.push_back(std::make_unique<Queue>());
        queues.back()->id = id;
        queues.back()->points.emplace_back(offset, value);
    }
    v3_param_changes** Handle() { return reinterpret_cast<v3_param_changes**>(this); }
};
constexpr Changes::Table Changes::kTable;

// The host context given to the factory, the components and the controllers. It has a name to tell
// and creates no objects for the plug-in.
struct Application : HostObject<Application, v3_host_application> {
    static constexpr const uint8_t* kIid = v3_host_application_iid;
    static v3_result V3_API Name(void*, v3_str_128 name) {
        const char text[] = "krakle-vst3-host";
        // sizeof counts the closing zero, so 17 units are written for the 16 characters and the
        // name arrives terminated.
        for (size_t i = 0; i < sizeof text; ++i) name[i] = text[i];
        return Result(V3_OK);
    }
    static v3_result V3_API CreateInstance(void*, v3_tuid, v3_tuid, void** obj) {
        *obj = nullptr;
        return Result(V3_NOT_IMPLEMENTED);
    }
    static constexpr Table kTable = {{Query, Ref, Unref}, {Name, CreateInstance}};
    Application() { table = &kTable; }
    v3_funknown** Handle() { return reinterpret_cast<v3_funknown**>(this); }
};
constexpr Application::Table Application::kTable;

// One object for the whole run. Being static it outlives the Vst3Format in main, so a plug-in that
// keeps the pointer can still use it while its module shuts down.
Application g_application;

template <class T>
T** Query(void* obj, const v3_tuid iid) {
    T** out = nullptr;
    if (!obj) return nullptr;
    auto** unknown = static_cast<v3_funknown**>(obj);
    if ((*unknown)->query_interface(obj, iid, reinterpret_cast<void**>(&out)) != Result(V3_OK)) return nullptr;
    return out;
}
void Release(void* obj) {
    if (obj) (*static_cast<v3_funknown**>(obj))->unref(obj);
}

// Takes over one reference to an already initialised component and, if there is one, to its
// controller. A value reaches the two halves by separate ways: the controller is told directly,
// the processor gets it in the parameter changes of a block. After a state load, and before a
// value is read back, a separate controller is brought in line from the component's state.
class Vst3Instance : public hosts::HostedInstance {
public:
    Vst3Instance(v3_component** component, v3_edit_controller** controller, bool separate)
        : m_component(component), m_controller(controller), m_separate(separate) {
        // May stay null when the component has no such interface; Activate and Process then return
        // false.
        m_processor = Query<v3_audio_processor>(component, v3_audio_processor_iid);
        SyncController();
        if (m_controller) {
            v3_edit_controller* ctrl = v3_cpp_obj(m_controller);
            for (int32_t i = 0, count = ctrl->get_parameter_count(m_controller); i < count; ++i) {
                v3_param_info info{};
                if (ctrl->get_parameter_info(m_controller, i, &info) == Result(V3_OK)) {
                    // Kept in normalised form so that a reset sends the declared number itself,
                    // not one that went to plain and back. Parameters that Params leaves out are
                    // in here too.
                    m_default_normalised[info.param_id] = info.default_normalised_value;
                }
            }
        }
    }
    ~Vst3Instance() override {
        // Processing has to stop before the interfaces go. The controller follows before the
        // component.
        Deactivate();
        Release(m_processor);
        if (m_controller) {
            // A controller that is the component itself was initialised once, so it is terminated
            // once, through the component below. Its reference from Query is still released.
            if (m_separate) v3_cpp_obj_terminate(m_controller);
            Release(m_controller);
        }
        v3_cpp_obj_terminate(m_component);
        Release(m_component);
    }

    std::vector<ParamInfo> Params() override {
        std::vector<ParamInfo> params;
        if (!m_controller) return params;
        v3_edit_controller* ctrl = v3_cpp_obj(m_controller);
        for (int32_t i = 0, count = ctrl->get_parameter_count(m_controller); i < count; ++i) {
            v3_param_info info{};
            if (ctrl->get_parameter_info(m_controller, i, &info) != Result(V3_OK)) continue;
            // Leaves out what a user could not set as a plain parameter: read-only values, hidden
            // ones and program changes.
            if (info.flags & (V3_PARAM_READ_ONLY | V3_PARAM_IS_HIDDEN | V3_PARAM_PROGRAM_CHANGE)) continue;
            ParamInfo param;
            param.id = info.param_id;
            param.name = Narrow(info.title, 128);
            // The interface gives no plain range, so it is taken from the two ends of the
            // normalised one: 0 for the minimum, 1 for the maximum.
            param.min = ctrl->normalised_parameter_to_plain(m_controller, info.param_id, 0.0);
            param.max = ctrl->normalised_parameter_to_plain(m_controller, info.param_id, 1.0);
            param.def = ctrl->normalised_parameter_to_plain(m_controller, info.param_id, info.default_normalised_value);
            params.push_back(param);
        }
        return params;
    }
    int OutputChannels() override {
        v3_component* comp = v3_cpp_obj(m_component);
        // Looks at the first output bus, the one Activate switches on. No bus, or no information
        // about it, counts as no channels.
        if (comp->get_bus_count(m_component, V3_AUDIO, V3_OUTPUT) < 1) return 0;
        v3_bus_info info{};
        if (comp->get_bus_info(m_component, V3_AUDIO, V3_OUTPUT, 0, &info) != Result(V3_OK)) return 0;
        return info.channel_count;
    }
    bool SetParam(uint32_t id, double plain) override {
        if (!m_controller) return false;
        // The plain value is converted by the plug-in's own controller, so a curved parameter
        // range comes out as the plug-in defines it.
        const double normalised = Normalised(id, plain);
        v3_cpp_obj(m_controller)->set_parameter_normalised(m_controller, id, normalised);
        m_pending.emplace_back(id, normalised);  // reaches the processor with the first block
        return true;
    }
    bool SetParamToDefault(uint32_t id) override {
        const auto found = m_default_normalised.find(id);
        // False for an id the controller did not list at construction, as there is no declared
        // default to send.
        if (!m_controller || found == m_default_normalised.end()) return false;
        const double normalised = Rounded(found->second);
        v3_cpp_obj(m_controller)->set_parameter_normalised(m_controller, id, normalised);
        m_pending.emplace_back(id, normalised);
        return true;
    }
    bool Activate(double rate, uint32_t max_block) override {
        // A second call changes nothing: the rate and block length of the first stay in force
        // until Deactivate.
        if (m_active) return true;
        if (!m_processor) return false;
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, static_cast<int32_t>(max_block), rate};
        // The rate and block length have to be set while the component is inactive, so this comes
        // before set_active. The output bus is switched on before it as well.
        if (v3_cpp_obj(m_processor)->setup_processing(m_processor, &setup) != Result(V3_OK)) return false;
        v3_component* comp = v3_cpp_obj(m_component);
        if (comp->get_bus_count(m_component, V3_AUDIO, V3_OUTPUT) > 0) {
            comp->activate_bus(m_component, V3_AUDIO, V3_OUTPUT, 0, true);
        }
        if (comp->set_active(m_component, true) != Result(V3_OK)) return false;
        m_active = true;
        // Process needs the rate for its context, to turn frames into quarter notes.
        m_rate = rate;
        v3_cpp_obj(m_processor)->set_processing(m_processor, true);
        return true;
    }
    bool Process(float** outs, uint32_t frames, const std::vector<ParamEvent>& events,
                 const Transport& transport) override {
        if (!m_processor) return false;
        Changes in, out;
        // Pending values go in before the events, at offset 0, so an event at offset 0 of the same
        // parameter wins: pending 0.2 and an event of 0.7 leave the single point 0.7. Of several
        // pending values for one id the last remains.
        for (const auto& pending : m_pending) in.Add(pending.first, 0, pending.second);
        m_pending.clear();
        for (const ParamEvent& event : events) {
            // A default goes out as the stored normalised number. Without a stored one, the
            // event's plain value is converted instead.
            const auto found = m_default_normalised.find(event.id);
            const double normalised = event.to_default && found != m_default_normalised.end()
                                          ? Rounded(found->second)
                                          : Normalised(event.id, event.value);
            in.Add(event.id, static_cast<int32_t>(event.offset), normalised);
        }
        v3_process_context context{};
        // Without a song position the flags for project time, tempo and time signature are left
        // off. Their fields are still filled in below, but the plug-in is told not to rely on
        // them. The continuous time is valid in either case.
        context.state = (transport.song_position ? V3_PROCESS_CTX_PROJECT_TIME_VALID | V3_PROCESS_CTX_TEMPO_VALID |
                                                       V3_PROCESS_CTX_TIME_SIG_VALID
                                                 : 0) |
                        V3_PROCESS_CTX_CONT_TIME_VALID | (transport.playing ? V3_PROCESS_CTX_PLAYING : 0);
        context.sample_rate = m_rate;
        context.project_time_in_samples = transport.frame;
        context.continuous_time_in_samples = transport.steady_frame;
        context.bpm = 120.0;
        // 120 beats a minute are 2 quarter notes a second, hence the factor 2: frame 24000 at rate
        // 48000 is 0.5 s and gives 1.0. The factor has to change together with bpm.
        context.project_time_quarters = static_cast<double>(transport.frame) / m_rate * 2.0;
        context.time_sig_numerator = transport.time_sig_num;
        context.time_sig_denom = transport.time_sig_denom;
        v3_audio_bus_buffers output{};
        output.num_channels = OutputChannels();
        output.channel_buffers_32 = outs;
        v3_process_data data{};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = static_cast<int32_t>(frames);
        // A null outs is passed on as no output bus at all. Null entries within outs reach the
        // plug-in as they are. Input buses stay at zero from the initialiser.
        data.num_output_buses = outs ? 1 : 0;
        data.outputs = outs ? &output : nullptr;
        data.input_params = in.Handle();
        data.output_params = out.Handle();
        data.ctx = transport.present ? &context : nullptr;
        const bool done = v3_cpp_obj(m_processor)->process(m_processor, &data) == Result(V3_OK);
        // The controller follows what the host sent, as a DAW's automation lane does.
        if (m_controller) {
            // Done after the block, with the last point of each queue, so the controller ends
            // where a ramp ended and not where it began. The queues are the merged ones, pending
            // values included.
            for (const auto& queue : in.queues) {
                if (!queue->points.empty()) {
                    v3_cpp_obj(m_controller)->set_parameter_normalised(m_controller, queue->id, queue->points.back().second);
                }
            }
        }
        return done;
    }
    void Deactivate() override {
        // Makes a repeated call harmless, such as the destructor's after the host has already
        // deactivated. The steps below undo those of Activate in reverse order.
        if (!m_active) return;
        v3_cpp_obj(m_processor)->set_processing(m_processor, false);
        v3_cpp_obj(m_component)->set_active(m_component, false);
        m_active = false;
    }
    // Saves the component's state, the one SyncController can rebuild a separate controller from.
    // On failure bytes is left as it was.
    bool SaveState(std::vector<uint8_t>& bytes) override {
        Stream stream;
        if (v3_cpp_obj(m_component)->get_state(m_component, stream.Handle()) != Result(V3_OK)) return false;
        bytes = stream.bytes;
        return true;
    }
    bool LoadState(const std::vector<uint8_t>& bytes) override {
        Stream stream;
        stream.bytes = bytes;
        const bool taken = v3_cpp_obj(m_component)->set_state(m_component, stream.Handle()) == Result(V3_OK);
        // Runs after a refusal too, so the controller shows what the component holds now, not what
        // the host hoped to load. Values waiting in m_pending are not dropped: they go out with
        // the next block on top of the loaded state.
        SyncController();
        return taken;
    }
    // The processor's own value: its state, read into the controller.
    double ParamValue(uint32_t id) override {
        if (!m_controller) return std::nan("");
        // A separate controller is overwritten from the component's state here, so a value that
        // SetParam has set but no block has carried over yet may not show. NaN stands for an
        // instance without a controller.
        SyncController();
        const double normalised = v3_cpp_obj(m_controller)->get_parameter_normalised(m_controller, id);
        return v3_cpp_obj(m_controller)->normalised_parameter_to_plain(m_controller, id, normalised);
    }

    void KeepNormalisedInFloat() override { m_float = true; }

private:
    // The way through float loses digits on purpose when m_float is set: 0.1 becomes about
    // 0.1000000015, while 0.5 stays exact.
    double Rounded(double normalised) const { return m_float ? static_cast<float>(normalised) : normalised; }
    double Normalised(uint32_t id, double plain) {
        return Rounded(v3_cpp_obj(m_controller)->plain_parameter_to_normalised(m_controller, id, plain));
    }
    void SyncController() {
        // An object that is its own controller already shares the component's values, so nothing
        // has to be carried over.
        if (!m_controller || !m_separate) return;
        Stream stream;
        if (v3_cpp_obj(m_component)->get_state(m_component, stream.Handle()) != Result(V3_OK)) return;
        // The plug-in's writing left the position at the end; without the rewind the controller
        // would read 0 bytes.
        stream.position = 0;
        v3_cpp_obj(m_controller)->set_component_state(m_controller, stream.Handle());
    }

    v3_component** m_component;
    v3_edit_controller** m_controller;
    // True when Create made the controller as an object of its own, which then needs its own
    // terminate and the state from the component.
    bool m_separate;
    v3_audio_processor** m_processor = nullptr;
    std::map<v3_param_id, double> m_default_normalised;  // as the plug-in declares them
    // Normalised values set outside a block, in call order, until the next Process sends and
    // clears them.
    std::vector<std::pair<v3_param_id, double>> m_pending;
    bool m_active = false;
    bool m_float = false;
    double m_rate = 48000;
};

// Owns the loaded module and its factory. Open has to succeed before Plugins or Create is called,
// and instances have to be gone before this object is, since their code lies in the library it
// unloads.
class Vst3Format : public hosts::HostedFormat {
public:
    ~Vst3Format() override {
        // The order matters: the factory is released while the module still runs, then the
        // module's exit is called, and the library is unloaded last, when m_library is destroyed
        // after this body.
        if (m_factory) Release(m_factory);
        if (m_library && m_entered) {
#if defined(_WIN32)
            const char* exit_name = "ExitDll";
#else
            const char* exit_name = "ModuleExit";
#endif
            if (auto* exit = reinterpret_cast<bool (*)()>(m_library->Symbol(exit_name))) exit();
        }
    }
    bool Open(const std::string& path, std::string& error) override {
        std::string binary = path;
        while (!binary.empty() && (binary.back() == '/' || binary.back() == '\\')) binary.pop_back();
        const size_t slash = binary.find_last_of("/\\");
        const std::string leaf = binary.substr(slash == std::string::npos ? 0 : slash + 1);
        // The folder check tells a bundle from a binary with the same ending, which is opened as
        // it is. For "a/Foo.vst3/" the trailing slash has been cut, the leaf is "Foo.vst3" and the
        // stem "Foo", so on Linux the binary is "a/Foo.vst3/Contents/x86_64-linux/Foo.so".
        const bool bundle = leaf.size() > 5 && leaf.compare(leaf.size() - 5, 5, ".vst3") == 0 && IsFolder(binary);
        if (bundle) {
            const std::string stem = leaf.substr(0, leaf.size() - 5);
#if defined(_WIN32)
            binary += "/Contents/x86_64-win/" + stem + ".vst3";
#else
            binary += "/Contents/x86_64-linux/" + stem + ".so";
#endif
        }
        m_library = std::make_unique<hosts::SharedLibrary>(binary);
        if (!m_library->Handle()) {
            error = m_library->Error();
            return false;
        }
#if defined(_WIN32)
        auto* entry = reinterpret_cast<bool (*)()>(m_library->Symbol("InitDll"));
        // InitDll is optional on Windows: a module without it goes on, one whose InitDll returns
        // false is refused.
        if (entry && !entry()) {
            error = "InitDll failed";
            return false;
        }
#else
        auto* entry = reinterpret_cast<bool (*)(void*)>(m_library->Symbol("ModuleEntry"));
        // Here the entry is required, and it is given the library's handle.
        if (!entry || !entry(m_library->Handle())) {
            error = "no ModuleEntry, or it failed";
            return false;
        }
#endif
        // Set before the factory is looked up, so the module's exit still runs if one of the next
        // steps fails.
        m_entered = true;
        auto* get_factory = reinterpret_cast<void* (*)()>(m_library->Symbol("GetPluginFactory"));
        if (!get_factory) {
            error = "no GetPluginFactory";
            return false;
        }
        m_factory = static_cast<v3_plugin_factory**>(get_factory());
        if (!m_factory) {
            error = "GetPluginFactory gave no factory";
            return false;
        }
        // An older factory lacks this interface and is used without a host context.
        if (auto** factory3 = Query<v3_plugin_factory_3>(m_factory, v3_plugin_factory_3_iid)) {
            v3_cpp_obj(factory3)->set_host_context(factory3, g_application.Handle());
            Release(factory3);
        }
        return true;
    }
    std::vector<PluginInfo> Plugins() override {
        std::vector<PluginInfo> plugins;
        // Rebuilt along with the returned list, so the same index names the same plug-in in both.
        m_classes.clear();
        v3_plugin_factory* factory = v3_cpp_obj(m_factory);
        for (int32_t i = 0, count = factory->num_classes(m_factory); i < count; ++i) {
            v3_class_info info{};
            if (factory->get_class_info(m_factory, i, &info) != Result(V3_OK)) continue;
            // Controller classes stand in the same factory and are passed over, so an index here
            // is not the factory's: with a processor, a controller and a processor, the third
            // class has index 1.
            if (std::strcmp(info.category, "Audio Module Class") != 0) continue;
            char id[33];
            // Two hex digits and a zero are written at a time, and the next pair overwrites that
            // zero. The 16 bytes take 32 characters, the last zero the 33rd.
            for (int b = 0; b < 16; ++b) std::snprintf(id + 2 * b, 3, "%02X", info.class_id[b]);
            plugins.push_back({id, info.name});
            Class c;
            std::memcpy(c.id, info.class_id, sizeof(v3_tuid));
            m_classes.push_back(c);
        }
        return plugins;
    }
    std::unique_ptr<hosts::HostedInstance> Create(size_t index) override {
        // Fills m_classes afresh, so Create works without an earlier call to Plugins.
        Plugins();
        if (index >= m_classes.size()) return nullptr;
        v3_plugin_factory* factory = v3_cpp_obj(m_factory);
        void* object = nullptr;
        if (factory->create_instance(m_factory, m_classes[index].id, v3_component_iid, &object) != Result(V3_OK) || !object) {
            return nullptr;
        }
        auto** component = static_cast<v3_component**>(object);
        if (v3_cpp_obj_initialize(component, g_application.Handle()) != Result(V3_OK)) {
            // Initialisation failed, so the component is released without a terminate.
            Release(component);
            return nullptr;
        }
        // One object that is its own controller, or a controller class of its own.
        bool separate = false;
        // Asked of the component after its initialisation. When the component answers, both
        // pointers belong to one object with a reference for each.
        v3_edit_controller** controller = Query<v3_edit_controller>(component, v3_edit_controller_iid);
        if (!controller) {
            v3_tuid controller_id{};
            if (v3_cpp_obj(component)->get_controller_class_id(component, controller_id) == Result(V3_OK)) {
                void* made = nullptr;
                if (factory->create_instance(m_factory, controller_id, v3_edit_controller_iid, &made) == Result(V3_OK) && made) {
                    controller = static_cast<v3_edit_controller**>(made);
                    if (v3_cpp_obj_initialize(controller, g_application.Handle()) != Result(V3_OK)) {
                        Release(controller);
                        // The instance is still made, but without a controller: it lists no
                        // parameters, SetParam returns false and ParamValue gives NaN.
                        controller = nullptr;
                    } else {
                        separate = true;
                    }
                }
            }
        }
        // Hands the references to the instance, whose destructor terminates and releases them.
        return std::make_unique<Vst3Instance>(component, controller, separate);
    }

private:
    // False for a path that does not exist, which Open then passes to the loader as it stands, to
    // get its error text.
    static bool IsFolder(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR;
    }
    // Wraps the id because a plain array cannot be the element of a vector.
    struct Class {
        v3_tuid id;
    };
    std::unique_ptr<hosts::SharedLibrary> m_library;
    bool m_entered = false;
    v3_plugin_factory** m_factory = nullptr;
    std::vector<Class> m_classes;
};

}  // namespace

int main(int argc, char** argv) {
    // A local, so the module's exit and the unloading happen when main returns, before static
    // objects such as g_application are destroyed.
    Vst3Format format;
    return hosts::HostMain(argc, argv, format);
}
