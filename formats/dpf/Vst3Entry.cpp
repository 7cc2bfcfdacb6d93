// The VST3 plug-in's factory: DPF's, with each component (its audio
// processor and edit controller with it) behind a thin front that keeps
// what hosts do wrong away from DPF 1.6's VST3 wrapper, which would crash
// on most of it:
// - process before setup_processing (DPF writes through a buffer it makes
//   there), or while the component is not active: the front writes silence
//   into every output channel the host gave (and marks it silent) and says
//   the block is done; DPF is not called;
// - a setup with a sample rate that is not above 0, a maximum block below 1
//   or a sample size other than 32-bit: refused (V3_INVALID_ARG), the last
//   setup kept (none: process stays silent). A maximum block above
//   kLongestPiece is taken as kLongestPiece (DPF makes a buffer of it);
// - a block longer than the maximum set up (DPF would write past its
//   buffer): run as pieces of at most that maximum, the outputs and the
//   project time moved on with each;
// - parameter changes inside a block: DPF applies a queue's point at the
//   block's first sample before the block and its last point after it,
//   and drops the points between. The front splits the call at every
//   point's sample, and hands DPF each piece with, for every parameter
//   that changes there, its last point at that sample as the piece's
//   first, so that each change acts from its own sample (a call without
//   such points goes to DPF whole, as it came; more than kMaxQueues
//   parameters changing at once are left to DPF);
// - a null process data: refused; a null bus or channel list: DPF's own
//   scratch buffer instead; channels beyond the plug-in's and any further
//   bus: silence;
// - the time signature: dropped before DPF sees the context (DPF works out
//   bars from it with an integer division by numerator x 4 / denominator,
//   which is 0 for 0/x, 1/8 or 3/16: a crash). Krakle reads the frame and
//   the playing flag only. The front keeps the time position DPF would
//   keep (Position) and hands DPF every call's context with that frame as
//   its project time, so that DPF and the direct path below see one timeline;
// - a call with nothing for DPF to do (no parameter changes, the output bus
//   DPF writes, the plug-in's channels, a block DPF is set up for) goes
//   straight to the DAW core (ProcessDirect), past DPF's per-call work: for
//   Krakle, which has no output or trigger parameters and a latency that
//   never changes, DPF's process reports nothing back on such a call, and
//   the block is the one DPF's run would give (DawBlock.h);
// - a state taken: DPF keeps its values as it read them for its edit
//   controller to report (a NaN there: Gain 0, while the plug-in took the
//   default 0.5), so the state DPF then writes, of the values the plug-in
//   took, is read once more;
// - the defaults the edit controller declares: DPF works each one's
//   normalised form out in float, which reads back as Level -1.43e-6 dB
//   and Sparse 0.40000004; the front declares them worked out in double,
//   which read back as the defaults themselves (0 dB exactly).
// Everything else goes to DPF as it came. The front is one object with the
// component's, the audio processor's and the edit controller's faces (in
// DPF the controller is the component too). Nothing here allocates on the
// audio thread.
//
// DPF's factory is compiled under the name krakle_dpf_vst3_factory (DpfPlugin.cmake).
#include <travesty/audio_processor.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DistrhoPluginInfo.h"
#include "extra/ScopedSafeLocale.hpp"
#include "formats/daw/DawControls.h"
#include "formats/daw/DawNoise.h"
#include "formats/dpf/DawBlock.h"
#include "noise/platform/IsaPlatform.h"
#include "src/DistrhoDefines.h"

extern "C" const void* krakle_dpf_vst3_factory(void);

namespace {

// The longest block DPF is ever set up for; longer host blocks go in pieces.
constexpr int32_t kLongestPiece = 8192;
constexpr int32_t kChannels = DISTRHO_PLUGIN_NUM_OUTPUTS;

// travesty's result codes are COM's on Windows, beyond int32_t as enumerators.
template <class Code>
v3_result Result(Code code) {
    return static_cast<v3_result>(code);
}

bool Is(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

// An object's table of functions, as travesty lays it out: the pointer the
// host holds points at a pointer to it.
template <class Table>
const Table& TableOf(void* object) {
    return **static_cast<Table* const*>(object);
}

v3_result QueryOf(void* object, const v3_tuid iid, void** out) {
    return TableOf<v3_funknown>(object).query_interface(object, iid, out);
}
void Release(void* object) {
    if (object) TableOf<v3_funknown>(object).unref(object);
}

struct Instance;

// The time position DPF keeps from call to call, as it takes it from a
// context: the playing flag from its state, the frame from its project time
// or else its continuous time (kept as it was when neither is valid, and
// when a call has no context). A fresh plug-in starts stopped at frame 0.
struct Position {
    bool playing = false;
    uint64_t frame = 0;

    void Follow(const v3_process_context* context) {
        if (!context) return;
        playing = (context->state & V3_PROCESS_CTX_PLAYING) != 0;
        if (context->state & V3_PROCESS_CTX_PROJECT_TIME_VALID) {
            frame = static_cast<uint64_t>(context->project_time_in_samples);
        } else if (context->state & V3_PROCESS_CTX_CONT_TIME_VALID) {
            frame = static_cast<uint64_t>(context->continuous_time_in_samples);
        }
    }
};

// One interface of an instance as the host holds it: the table first.
struct Face {
    const void* table;
    Instance* instance;
};

struct Instance {
    Face component;
    Face processor;
    Face controller;
    std::atomic<uint32_t> refs{1};
    void* dpf = nullptr;             // DPF's component (v3_component_cpp)
    void* dpf_processor = nullptr;   // DPF's audio processor (v3_audio_processor_cpp)
    void* dpf_controller = nullptr;  // DPF's edit controller (v3_edit_controller_cpp)
    // Set from the host's main thread, read in process.
    std::atomic<bool> set_up{false};
    std::atomic<bool> active{false};
    std::atomic<int32_t> longest{0};  // the maximum block DPF is set up for
    // DPF's output ports take the host's buffers (activated, or set up by an
    // arrangement); false where unsure, which leaves every call to DPF.
    std::atomic<bool> output_on{false};
    krakle_daw::DawNoise* noise = nullptr;  // the DAW core of DPF's plug-in
    Position position;                      // audio thread (reset with the plug-in)
};

Instance& Of(void* self) { return *static_cast<Face*>(self)->instance; }
const v3_component_cpp& Component(const Instance& in) { return TableOf<v3_component_cpp>(in.dpf); }
const v3_audio_processor_cpp& Processor(const Instance& in) { return TableOf<v3_audio_processor_cpp>(in.dpf_processor); }
const v3_edit_controller_cpp& Controller(const Instance& in) { return TableOf<v3_edit_controller_cpp>(in.dpf_controller); }

// ---- what both faces share: one identity, one count ----------------------

v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
    if (!out) return Result(V3_INVALID_ARG);
    Instance& in = Of(self);
    if (Is(iid, v3_funknown_iid) || Is(iid, v3_plugin_base_iid) || Is(iid, v3_component_iid)) {
        ++in.refs;
        *out = &in.component;
        return Result(V3_OK);
    }
    if (Is(iid, v3_audio_processor_iid) || Is(iid, v3_edit_controller_iid)) {
        ++in.refs;
        *out = Is(iid, v3_audio_processor_iid) ? &in.processor : &in.controller;
        return Result(V3_OK);
    }
    // DPF's own: the process context requirements, the MIDI mapping (none).
    for (void* dpf : {in.dpf, in.dpf_processor, in.dpf_controller}) {
        if (QueryOf(dpf, iid, out) == Result(V3_OK)) return Result(V3_OK);
    }
    *out = nullptr;
    return Result(V3_NO_INTERFACE);
}

uint32_t V3_API Ref(void* self) { return ++Of(self).refs; }

uint32_t V3_API Unref(void* self) {
    Instance* in = &Of(self);
    const uint32_t left = --in->refs;
    if (left == 0) {
        Release(in->dpf_processor);  // before the component, which checks they are let go
        Release(in->dpf_controller);
        Release(in->dpf);
        delete in;
    }
    return left;
}

// ---- the component: DPF's, the front told of its state -------------------

void Forget(Instance& in) {
    in.set_up = false;
    in.active = false;
    in.output_on = false;
    in.noise = nullptr;
    in.position = Position{};
}

// A fresh plug-in (DPF makes it in initialize, deletes it in terminate).
v3_result V3_API Initialize(void* self, v3_funknown** context) {
    Instance& in = Of(self);
    krakle_dpf::ForgetLastMadeNoise();
    const v3_result done = Component(in).base.initialize(in.dpf, context);
    if (done == Result(V3_OK)) {
        Forget(in);
        in.noise = krakle_dpf::LastMadeNoise();
    }
    return done;
}
v3_result V3_API Terminate(void* self) {
    Instance& in = Of(self);
    const v3_result done = Component(in).base.terminate(in.dpf);
    if (done == Result(V3_OK)) Forget(in);
    return done;
}
v3_result V3_API ControllerClassId(void* self, v3_tuid id) {
    return Component(Of(self)).comp.get_controller_class_id(Of(self).dpf, id);
}
v3_result V3_API SetIoMode(void* self, int32_t mode) { return Component(Of(self)).comp.set_io_mode(Of(self).dpf, mode); }
int32_t V3_API BusCount(void* self, int32_t media, int32_t direction) {
    return Component(Of(self)).comp.get_bus_count(Of(self).dpf, media, direction);
}
v3_result V3_API BusInfo(void* self, int32_t media, int32_t direction, int32_t index, v3_bus_info* info) {
    return Component(Of(self)).comp.get_bus_info(Of(self).dpf, media, direction, index, info);
}
v3_result V3_API RoutingInfo(void* self, v3_routing_info* input, v3_routing_info* output) {
    return Component(Of(self)).comp.get_routing_info(Of(self).dpf, input, output);
}
// The plug-in's output ports are all on bus 0.
v3_result V3_API ActivateBus(void* self, int32_t media, int32_t direction, int32_t index, v3_bool state) {
    Instance& in = Of(self);
    const v3_result done = Component(in).comp.activate_bus(in.dpf, media, direction, index, state);
    if (done == Result(V3_OK) && media == V3_AUDIO && direction == V3_OUTPUT && index == 0) in.output_on = state != 0;
    return done;
}
v3_result V3_API SetActive(void* self, v3_bool state) {
    Instance& in = Of(self);
    const v3_result done = Component(in).comp.set_active(in.dpf, state);
    if (done == Result(V3_OK)) in.active = state != 0;
    return done;
}
v3_result V3_API GetState(void* self, v3_bstream** stream) { return Component(Of(self)).comp.get_state(Of(self).dpf, stream); }

// A stream in memory, for DPF's own state read back (main thread).
struct MemoryStream {
    struct Table {
        v3_funknown unknown;
        v3_bstream stream;
    };
    const Table* table;
    std::vector<char> bytes;
    size_t at = 0;

    static MemoryStream& Of(void* self) { return *static_cast<MemoryStream*>(self); }
    static v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
        if (!out) return Result(V3_INVALID_ARG);
        const bool ours = Is(iid, v3_funknown_iid) || Is(iid, v3_bstream_iid);
        *out = ours ? self : nullptr;
        return Result(ours ? V3_OK : V3_NO_INTERFACE);
    }
    static uint32_t V3_API Count(void*) { return 1; }  // on the stack: the count frees nothing
    static v3_result V3_API Read(void* self, void* buffer, int32_t size, int32_t* done) {
        MemoryStream& s = Of(self);
        size_t count = size > 0 ? static_cast<size_t>(size) : 0;
        if (count > s.bytes.size() - s.at) count = s.bytes.size() - s.at;
        if (count) std::memcpy(buffer, s.bytes.data() + s.at, count);
        s.at += count;
        if (done) *done = static_cast<int32_t>(count);
        return Result(V3_OK);
    }
    static v3_result V3_API Write(void* self, void* buffer, int32_t size, int32_t* done) {
        if (size < 0 || (size > 0 && !buffer)) return Result(V3_INVALID_ARG);
        MemoryStream& s = Of(self);
        try {
            s.bytes.insert(s.bytes.end(), static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size);
        } catch (...) {
            return Result(V3_NOMEM);
        }
        if (done) *done = size;
        return Result(V3_OK);
    }
    static v3_result V3_API Seek(void* self, int64_t position, int32_t mode, int64_t* result) {
        MemoryStream& s = Of(self);
        const int64_t base = mode == V3_SEEK_CUR ? static_cast<int64_t>(s.at)
                             : mode == V3_SEEK_END ? static_cast<int64_t>(s.bytes.size())
                                                   : 0;
        if (base + position < 0 || base + position > static_cast<int64_t>(s.bytes.size())) return Result(V3_INVALID_ARG);
        s.at = static_cast<size_t>(base + position);
        if (result) *result = base + position;
        return Result(V3_OK);
    }
    static v3_result V3_API Tell(void* self, int64_t* position) {
        if (position) *position = static_cast<int64_t>(Of(self).at);
        return Result(V3_OK);
    }
    static const Table kTable;
    v3_bstream** Handle() { return reinterpret_cast<v3_bstream**>(this); }
};
const MemoryStream::Table MemoryStream::kTable = {{Query, Count, Count}, {Read, Write, Seek, Tell}};

// DPF writes a state's numbers in the C locale but reads them with atof in
// the host's: where that writes 0,5, a saved 0.3 would load as 0. So every
// state DPF reads, it reads with C's numbers.
v3_result V3_API SetState(void* self, v3_bstream** stream) {
    Instance& in = Of(self);
    const DISTRHO::ScopedSafeLocale c_numbers;
    const v3_result taken = Component(in).comp.set_state(in.dpf, stream);
    if (taken == Result(V3_OK)) {
        MemoryStream written;
        written.table = &MemoryStream::kTable;
        if (Component(in).comp.get_state(in.dpf, written.Handle()) == Result(V3_OK)) {
            Component(in).comp.set_state(in.dpf, written.Handle());
        }
    }
    return taken;
}

const v3_component_cpp kComponentTable = {
    {Query, Ref, Unref},
    {Initialize, Terminate},
    {ControllerClassId, SetIoMode, BusCount, BusInfo, RoutingInfo, ActivateBus, SetActive, SetState, GetState}};

// ---- the audio processor --------------------------------------------------

v3_result V3_API SetArrangements(void* self, v3_speaker_arrangement* inputs, int32_t input_count,
                                 v3_speaker_arrangement* outputs, int32_t output_count) {
    Instance& in = Of(self);
    // DPF takes its output bus when given the arrangement it offers for it.
    v3_speaker_arrangement offered = 0;
    const bool known = Processor(in).proc.get_bus_arrangement(in.dpf_processor, V3_OUTPUT, 0, &offered) == Result(V3_OK);
    const v3_result done =
        Processor(in).proc.set_bus_arrangements(in.dpf_processor, inputs, input_count, outputs, output_count);
    in.output_on = known && done == Result(V3_OK) && output_count >= 1 && outputs && outputs[0] == offered;
    return done;
}
v3_result V3_API GetArrangement(void* self, int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) {
    Instance& in = Of(self);
    return Processor(in).proc.get_bus_arrangement(in.dpf_processor, direction, index, arrangement);
}
v3_result V3_API CanProcessSize(void* self, int32_t size) {
    return Processor(Of(self)).proc.can_process_sample_size(Of(self).dpf_processor, size);
}
uint32_t V3_API Latency(void* self) { return Processor(Of(self)).proc.get_latency_samples(Of(self).dpf_processor); }
uint32_t V3_API Tail(void* self) { return Processor(Of(self)).proc.get_tail_samples(Of(self).dpf_processor); }

v3_result V3_API SetupProcessing(void* self, v3_process_setup* setup) {
    Instance& in = Of(self);
    if (!setup || setup->symbolic_sample_size != V3_SAMPLE_32 || !(setup->sample_rate > 0.0) ||
        !std::isfinite(setup->sample_rate) || setup->max_block_size < 1) {
        return Result(V3_INVALID_ARG);
    }
    v3_process_setup taken = *setup;
    if (taken.max_block_size > kLongestPiece) taken.max_block_size = kLongestPiece;
    const v3_result done = Processor(in).proc.setup_processing(in.dpf_processor, &taken);
    if (done == Result(V3_OK)) {
        in.longest = taken.max_block_size;
        in.set_up = true;
    }
    return done;
}

// DPF activates the plug-in when processing starts and deactivates it when it stops.
v3_result V3_API SetProcessing(void* self, v3_bool state) {
    Instance& in = Of(self);
    const v3_result done = Processor(in).proc.set_processing(in.dpf_processor, state);
    if (done == Result(V3_OK)) in.active = state != 0;
    return done;
}

// Zeros into channels [first, count) of a bus, each marked silent.
void Silence(v3_audio_bus_buffers& bus, int32_t first, int32_t frames) {
    if (!bus.channel_buffers_32 || frames <= 0) return;
    for (int32_t c = first < 0 ? 0 : first; c < bus.num_channels; ++c) {
        if (!bus.channel_buffers_32[c]) continue;
        std::memset(bus.channel_buffers_32[c], 0, sizeof(float) * static_cast<size_t>(frames));
        if (c < 64) bus.channel_silence_bitset |= uint64_t{1} << c;
    }
}

void SilenceAll(v3_process_data& data, int32_t first_bus) {
    if (!data.outputs) return;
    for (int32_t b = first_bus; b < data.num_output_buses; ++b) Silence(data.outputs[b], 0, data.nframes);
}

// ---- parameter changes, a piece of the call at a time ---------------------

constexpr int32_t kMaxQueues = 32;

// One parameter's change at a piece's first sample.
struct PieceQueue {
    const v3_param_value_queue_cpp* table;
    v3_param_id id;
    double value;

    static PieceQueue& Of(void* self) { return *static_cast<PieceQueue*>(self); }
    static v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
        const bool ours = Is(iid, v3_funknown_iid) || Is(iid, v3_param_value_queue_iid);
        if (out) *out = ours ? self : nullptr;
        return Result(ours ? V3_OK : V3_NO_INTERFACE);
    }
    static uint32_t V3_API Count(void*) { return 1; }  // on the stack: the count frees nothing
    static v3_param_id V3_API Id(void* self) { return Of(self).id; }
    static int32_t V3_API Points(void*) { return 1; }
    static v3_result V3_API Point(void* self, int32_t index, int32_t* offset, double* value) {
        if (index != 0 || !offset || !value) return Result(V3_INVALID_ARG);
        *offset = 0;
        *value = Of(self).value;
        return Result(V3_OK);
    }
    static v3_result V3_API AddPoint(void*, int32_t, double, int32_t*) { return Result(V3_NOT_IMPLEMENTED); }
    static const v3_param_value_queue_cpp kTable;
};
const v3_param_value_queue_cpp PieceQueue::kTable = {{Query, Count, Count}, {Id, Points, Point, AddPoint}};

// The changes of one piece.
struct PieceChanges {
    const v3_param_changes_cpp* table;
    int32_t count = 0;
    PieceQueue queues[kMaxQueues];

    static PieceChanges& Of(void* self) { return *static_cast<PieceChanges*>(self); }
    static v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
        const bool ours = Is(iid, v3_funknown_iid) || Is(iid, v3_param_changes_iid);
        if (out) *out = ours ? self : nullptr;
        return Result(ours ? V3_OK : V3_NO_INTERFACE);
    }
    static int32_t V3_API Size(void* self) { return Of(self).count; }
    static v3_param_value_queue** V3_API Data(void* self, int32_t index) {
        PieceChanges& c = Of(self);
        return index >= 0 && index < c.count ? reinterpret_cast<v3_param_value_queue**>(&c.queues[index]) : nullptr;
    }
    static v3_param_value_queue** V3_API AddData(void*, v3_param_id*, int32_t*) { return nullptr; }
    static const v3_param_changes_cpp kTable;
    v3_param_changes** Handle() { return reinterpret_cast<v3_param_changes**>(this); }
};
const v3_param_changes_cpp PieceChanges::kTable = {{PieceChanges::Query, PieceQueue::Count, PieceQueue::Count},
                                                   {PieceChanges::Size, PieceChanges::Data, PieceChanges::AddData}};

// The host's queues read in step with the pieces: each one's next point.
struct HostQueues {
    struct Cursor {
        v3_param_value_queue** queue;
        v3_param_id id;
        int32_t points, next;
    };
    Cursor cursors[kMaxQueues];
    int32_t count = 0;
    int32_t frames = 0;

    // False when the call is best left to DPF whole: no host queues, more
    // than kMaxQueues, or no point past the first sample.
    bool Take(v3_param_changes** changes, int32_t block) {
        frames = block;
        if (!changes) return false;
        const int32_t given = TableOf<v3_param_changes_cpp>(changes).changes.get_param_count(changes);
        if (given <= 0 || given > kMaxQueues) return false;
        bool inside = false;
        for (int32_t i = 0; i < given; ++i) {
            v3_param_value_queue** queue = TableOf<v3_param_changes_cpp>(changes).changes.get_param_data(changes, i);
            if (!queue) continue;
            const v3_param_value_queue& q = TableOf<v3_param_value_queue_cpp>(queue).queue;
            Cursor& cursor = cursors[count++];
            cursor = {queue, q.get_param_id(queue), q.get_point_count(queue), 0};
            inside = inside || (cursor.points > 0 && Offset(cursor, cursor.points - 1) > 0);
        }
        return inside;
    }
    // A point's sample within the block (-1 when it cannot be read).
    int32_t Offset(const Cursor& cursor, int32_t index) const {
        int32_t offset = 0;
        double value = 0.0;
        if (TableOf<v3_param_value_queue_cpp>(cursor.queue).queue.get_point(cursor.queue, index, &offset, &value) != Result(V3_OK)) {
            return -1;
        }
        return Within(offset);
    }
    int32_t Within(int32_t offset) const { return offset < 0 ? 0 : offset >= frames ? frames - 1 : offset; }
    // The changes at start: every queue's last point at or before it, not
    // given before; and the sample of the next point after it (or end).
    int32_t Piece(int32_t start, int32_t end, PieceChanges& piece) {
        piece.count = 0;
        for (int32_t i = 0; i < count; ++i) {
            Cursor& cursor = cursors[i];
            bool changed = false;
            double last = 0.0;
            while (cursor.next < cursor.points) {
                int32_t offset = 0;
                double value = 0.0;
                const v3_param_value_queue& q = TableOf<v3_param_value_queue_cpp>(cursor.queue).queue;
                if (q.get_point(cursor.queue, cursor.next, &offset, &value) != Result(V3_OK)) {
                    cursor.next = cursor.points;  // unreadable: the rest of the queue is dropped
                    break;
                }
                if (Within(offset) > start) break;
                last = value;
                changed = true;
                ++cursor.next;
            }
            if (changed) piece.queues[piece.count++] = {&PieceQueue::kTable, cursor.id, last};
            if (cursor.next < cursor.points) {
                const int32_t next = Offset(cursor, cursor.next);
                if (next > start && next < end) end = next;
            }
        }
        return end;
    }
};

bool NoChanges(v3_param_changes** changes) {
    return !changes || TableOf<v3_param_changes_cpp>(changes).changes.get_param_count(changes) <= 0;
}

// A call with no parameter changes, active, a whole block into the one
// output bus with the plug-in's channels (taken by DPF's ports): the block
// DPF's process would run, without DPF. False: DPF's turn. The position has
// followed the call's context already.
bool ProcessDirect(const Instance& in, const v3_process_data& data) {
    if (!in.noise || !in.output_on || data.nframes <= 0 || data.nframes > in.longest || data.num_output_buses != 1 ||
        !data.outputs || !NoChanges(data.input_params))
        return false;
    const v3_audio_bus_buffers& bus = data.outputs[0];
    if (bus.num_channels != kChannels || !bus.channel_buffers_32) return false;
    krakle_dpf::RunDawBlock(*in.noise, in.position.playing, in.position.frame, bus.channel_buffers_32[0],
                            kChannels == 2 ? bus.channel_buffers_32[kChannels - 1] : nullptr,
                            static_cast<uint32_t>(data.nframes));
    return true;
}

// Any other call, active: DPF's, in pieces where it needs them. Out of
// line, so that the direct path's call stays small.
KRAKLE_NOINLINE v3_result ProcessThroughDpf(Instance& in, v3_process_data* data) {
    const auto run = Processor(in).proc.process;
    // The copy DPF sees: a context with the time position as project time
    // and without the time signature, the first bus with the plug-in's
    // channels.
    v3_process_data piece = *data;
    v3_process_context context{};
    if (data->ctx) context = *data->ctx;
    context.state = (context.state & ~static_cast<uint32_t>(V3_PROCESS_CTX_TIME_SIG_VALID | V3_PROCESS_CTX_PLAYING)) |
                    V3_PROCESS_CTX_PROJECT_TIME_VALID |
                    (in.position.playing ? static_cast<uint32_t>(V3_PROCESS_CTX_PLAYING) : 0u);
    context.project_time_in_samples = static_cast<int64_t>(in.position.frame);
    piece.ctx = &context;
    if (data->nframes <= 0) return run(in.dpf_processor, &piece);  // the parameters alone
    v3_audio_bus_buffers bus{};
    float* channels[kChannels] = {};
    float* const* host_channels = nullptr;
    if (data->outputs && data->num_output_buses > 0 && data->outputs[0].channel_buffers_32) {
        host_channels = data->outputs[0].channel_buffers_32;
        bus = data->outputs[0];
        if (bus.num_channels > kChannels) bus.num_channels = kChannels;
        if (bus.num_channels < 0) bus.num_channels = 0;
        bus.channel_buffers_32 = channels;
        piece.outputs = &bus;
        piece.num_output_buses = 1;
        Silence(data->outputs[0], kChannels, data->nframes);
        SilenceAll(*data, 1);
    } else {
        piece.outputs = nullptr;
        piece.num_output_buses = 0;
    }

    for (int32_t c = 0; c < bus.num_channels; ++c) channels[c] = host_channels[c];
    const int32_t longest = in.longest;
    HostQueues queues;
    const bool split = queues.Take(data->input_params, data->nframes);
    // The usual call, with no parameter point past its first sample: DPF's whole.
    if (!split && data->nframes <= longest) return run(in.dpf_processor, &piece);
    // Rolling, each piece is at its own frame, as if DPF ran the call whole
    // (the position kept for the next call stays the call's own).
    PieceChanges changes;
    changes.table = &PieceChanges::kTable;
    v3_result done = Result(V3_OK);
    for (int32_t start = 0; start < data->nframes; start += piece.nframes) {
        int32_t end = data->nframes - start < longest ? data->nframes : start + longest;
        if (split) {
            end = queues.Piece(start, end, changes);
            piece.input_params = changes.count ? changes.Handle() : nullptr;
        } else if (start > 0) {
            piece.input_params = nullptr;  // the host's changes went with the first piece
        }
        piece.nframes = end - start;
        for (int32_t c = 0; c < bus.num_channels; ++c) {
            channels[c] = host_channels[c] ? host_channels[c] + start : nullptr;
        }
        if (start > 0) {
            piece.input_events = nullptr;
            if (data->ctx) context.continuous_time_in_samples = data->ctx->continuous_time_in_samples + start;
            if (in.position.playing) {
                context.project_time_in_samples = static_cast<int64_t>(in.position.frame + static_cast<uint64_t>(start));
            }
        }
        done = run(in.dpf_processor, &piece);
        if (done != Result(V3_OK)) break;
    }
    return done;
}

v3_result V3_API Process(void* self, v3_process_data* data) {
    if (!data || data->symbolic_sample_size != V3_SAMPLE_32) return Result(V3_INVALID_ARG);
    Instance& in = Of(self);
    if (!in.set_up || !in.active) {
        SilenceAll(*data, 0);
        return Result(V3_OK);
    }
    in.position.Follow(data->ctx);
    if (ProcessDirect(in, *data)) return Result(V3_OK);
    return ProcessThroughDpf(in, data);
}

const v3_audio_processor_cpp kProcessorTable = {
    {Query, Ref, Unref},
    {SetArrangements, GetArrangement, CanProcessSize, Latency, SetupProcessing, SetProcessing, Process, Tail}};

// ---- the edit controller --------------------------------------------------

// The VST3 id of the first of the plug-in's controls: DPF's latency and
// program parameters come first.
constexpr v3_param_id kFirstControl = 2;

v3_result V3_API ControllerInitialize(void* self, v3_funknown** context) {
    return Controller(Of(self)).base.initialize(Of(self).dpf_controller, context);
}
v3_result V3_API ControllerTerminate(void* self) { return Controller(Of(self)).base.terminate(Of(self).dpf_controller); }
v3_result V3_API SetComponentState(void* self, v3_bstream** stream) {
    const DISTRHO::ScopedSafeLocale c_numbers;
    return Controller(Of(self)).ctrl.set_component_state(Of(self).dpf_controller, stream);
}
v3_result V3_API ControllerSetState(void* self, v3_bstream** stream) {
    const DISTRHO::ScopedSafeLocale c_numbers;
    return Controller(Of(self)).ctrl.set_state(Of(self).dpf_controller, stream);
}
v3_result V3_API ControllerGetState(void* self, v3_bstream** stream) {
    return Controller(Of(self)).ctrl.get_state(Of(self).dpf_controller, stream);
}
int32_t V3_API ParameterCount(void* self) { return Controller(Of(self)).ctrl.get_parameter_count(Of(self).dpf_controller); }

// DPF's, with the default of every continuous control as (default - minimum)
// / (maximum - minimum) in double.
v3_result V3_API ParameterInfo(void* self, int32_t index, v3_param_info* info) {
    const v3_result done = Controller(Of(self)).ctrl.get_parameter_info(Of(self).dpf_controller, index, info);
    if (done != Result(V3_OK) || !info || info->param_id < kFirstControl) return done;
    const uint32_t control = info->param_id - kFirstControl;
    if (control == krakle_daw::CONTROL_GAIN || control == krakle_daw::CONTROL_RANGE ||
        control == krakle_daw::CONTROL_SPARSE || control == krakle_daw::CONTROL_LEVEL) {
        const krakle_daw::ControlRange& range = krakle_daw::kControlRanges[control];
        info->default_normalised_value = (static_cast<double>(range.fallback) - static_cast<double>(range.minimum)) /
                                         (static_cast<double>(range.maximum) - static_cast<double>(range.minimum));
    }
    return done;
}
v3_result V3_API StringForValue(void* self, v3_param_id id, double normalised, v3_str_128 text) {
    return Controller(Of(self)).ctrl.get_parameter_string_for_value(Of(self).dpf_controller, id, normalised, text);
}
v3_result V3_API ValueForString(void* self, v3_param_id id, int16_t* text, double* normalised) {
    return Controller(Of(self)).ctrl.get_parameter_value_for_string(Of(self).dpf_controller, id, text, normalised);
}
double V3_API ToPlain(void* self, v3_param_id id, double normalised) {
    return Controller(Of(self)).ctrl.normalised_parameter_to_plain(Of(self).dpf_controller, id, normalised);
}
double V3_API ToNormalised(void* self, v3_param_id id, double plain) {
    return Controller(Of(self)).ctrl.plain_parameter_to_normalised(Of(self).dpf_controller, id, plain);
}
double V3_API GetNormalised(void* self, v3_param_id id) {
    return Controller(Of(self)).ctrl.get_parameter_normalised(Of(self).dpf_controller, id);
}
v3_result V3_API SetNormalised(void* self, v3_param_id id, double normalised) {
    return Controller(Of(self)).ctrl.set_parameter_normalised(Of(self).dpf_controller, id, normalised);
}
v3_result V3_API SetHandler(void* self, v3_component_handler** handler) {
    return Controller(Of(self)).ctrl.set_component_handler(Of(self).dpf_controller, handler);
}
v3_plugin_view** V3_API CreateView(void* self, const char* name) {
    return Controller(Of(self)).ctrl.create_view(Of(self).dpf_controller, name);
}

const v3_edit_controller_cpp kControllerTable = {
    {Query, Ref, Unref},
    {ControllerInitialize, ControllerTerminate},
    {SetComponentState, ControllerSetState, ControllerGetState, ParameterCount, ParameterInfo, StringForValue,
     ValueForString, ToPlain, ToNormalised, GetNormalised, SetNormalised, SetHandler, CreateView}};

// ---- the factory: DPF's, its components made behind the front ------------

struct Factory {
    const v3_plugin_factory_cpp* table;
    std::atomic<uint32_t> refs{1};
    void* dpf;
};

Factory& FactoryOf(void* self) { return *static_cast<Factory*>(self); }
const v3_plugin_factory_cpp& Dpf(void* self) { return TableOf<v3_plugin_factory_cpp>(FactoryOf(self).dpf); }

v3_result V3_API FactoryQuery(void* self, const v3_tuid iid, void** out) {
    if (!out) return Result(V3_INVALID_ARG);
    if (Is(iid, v3_funknown_iid) || Is(iid, v3_plugin_factory_iid) || Is(iid, v3_plugin_factory_2_iid) ||
        Is(iid, v3_plugin_factory_3_iid)) {
        ++FactoryOf(self).refs;
        *out = self;
        return Result(V3_OK);
    }
    *out = nullptr;
    return Result(V3_NO_INTERFACE);
}
uint32_t V3_API FactoryRef(void* self) { return ++FactoryOf(self).refs; }
uint32_t V3_API FactoryUnref(void* self) {
    Factory* factory = &FactoryOf(self);
    const uint32_t left = --factory->refs;
    if (left == 0) {
        Release(factory->dpf);
        delete factory;
    }
    return left;
}
v3_result V3_API FactoryInfo(void* self, v3_factory_info* info) { return Dpf(self).v1.get_factory_info(FactoryOf(self).dpf, info); }
int32_t V3_API ClassCount(void* self) { return Dpf(self).v1.num_classes(FactoryOf(self).dpf); }
v3_result V3_API ClassInfo(void* self, int32_t index, v3_class_info* info) {
    return Dpf(self).v1.get_class_info(FactoryOf(self).dpf, index, info);
}
v3_result V3_API ClassInfo2(void* self, int32_t index, v3_class_info_2* info) {
    return Dpf(self).v2.get_class_info_2(FactoryOf(self).dpf, index, info);
}
v3_result V3_API ClassInfo3(void* self, int32_t index, v3_class_info_3* info) {
    return Dpf(self).v3.get_class_info_utf16(FactoryOf(self).dpf, index, info);
}
v3_result V3_API SetHostContext(void* self, v3_funknown** context) {
    return Dpf(self).v3.set_host_context(FactoryOf(self).dpf, context);
}

// DPF makes components only (its edit controller is the component itself).
v3_result V3_API CreateInstance(void* self, const v3_tuid class_id, const v3_tuid iid, void** out) {
    if (!out) return Result(V3_INVALID_ARG);
    *out = nullptr;
    void* made = nullptr;
    const v3_result done = Dpf(self).v1.create_instance(FactoryOf(self).dpf, class_id, iid, &made);
    if (done != Result(V3_OK) || !made) return done;
    auto* in = new (std::nothrow) Instance;
    if (!in) {
        Release(made);
        return Result(V3_NOMEM);
    }
    in->component = {&kComponentTable, in};
    in->processor = {&kProcessorTable, in};
    in->controller = {&kControllerTable, in};
    in->dpf = made;
    if (QueryOf(made, v3_audio_processor_iid, &in->dpf_processor) != Result(V3_OK) || !in->dpf_processor ||
        QueryOf(made, v3_edit_controller_iid, &in->dpf_controller) != Result(V3_OK) || !in->dpf_controller) {
        Release(in->dpf_processor);
        Release(in->dpf_controller);
        Release(made);
        delete in;
        return Result(V3_NO_INTERFACE);
    }
    *out = &in->component;
    return Result(V3_OK);
}

const v3_plugin_factory_cpp kFactoryTable = {{FactoryQuery, FactoryRef, FactoryUnref},
                                             {FactoryInfo, ClassCount, ClassInfo, CreateInstance},
                                             {ClassInfo2},
                                             {ClassInfo3, SetHostContext}};

}  // namespace

DISTRHO_PLUGIN_EXPORT const void* GetPluginFactory(void);

const void* GetPluginFactory(void) {
    void* dpf = const_cast<void*>(krakle_dpf_vst3_factory());
    if (!dpf) return nullptr;
    auto* factory = new (std::nothrow) Factory;
    if (!factory) {
        Release(dpf);
        return nullptr;
    }
    factory->table = &kFactoryTable;
    factory->dpf = dpf;
    return factory;
}
