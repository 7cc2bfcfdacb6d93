/*
 * Connects a module object to its host through a record of entry points. The constructor fills the
 * record, and DispatcherEntry and EventEntry turn the host's calls into virtual calls on the
 * object. Calls in the other direction go through CallHost, which passes that same record. Pins
 * come into being in SetupPins, which the base's Open runs: it combines the host's pin count with
 * the module's own descriptions. Until then GetPinCount gives 0 and GetPin gives null.
 */
#include "ZTModule_base.h"

#include <cstring>

#include "ContractCheck.h"
#include "ZTPinArray.h"

namespace {
constexpr char kSource[] = "ZTModule_base";
}

ZTModule_base::ZTModule_base(ZTHostCallback host_callback, void* host_handle) noexcept
    : ztaudioMaster(host_callback), m_pins(nullptr) {
    // Has to come before the assignments below, which it would otherwise wipe; fields not set here
    // stay zero.
    std::memset(&m_record, 0, sizeof m_record);
    m_record.magic = ZT_RECORD_MAGIC;
    m_record.version = ZT_RECORD_VERSION;
    m_record.host_handle = host_handle;
    // DispatcherEntry casts this pointer straight back to ZTModule_base, so it must be stored from
    // exactly that type.
    m_record.object = static_cast<void*>(this);
    m_record.dispatcher = &DispatcherEntry;
    m_processfunction = ProcessRoutineOf<&ZTModule_base::DefaultProcess>();
    // The record and m_processfunction must name the same routine; SetProcessFunction keeps them
    // in step later.
    m_record.process = m_processfunction.entry;
    m_record.event = &EventEntry;
    m_samplerate = 44100.0f;
    m_blocksize = 1024;
}

ZTModule_base::~ZTModule_base() { ReleasePins(); }

void ZTModule_base::OnPinStatusChange(ZTPin*) noexcept {}

int32_t ZTModule_base::Dispatcher(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                  float opt) noexcept {
    // Unsigned, so negative opcodes fall through to "nothing".
    switch (static_cast<uint32_t>(opcode)) {
    case MOD_OPEN:
        Open();
        return 0;
    case MOD_CLOSE:
        Close();
        // Close has run while the derived part was still whole. After the delete no member may be
        // touched, so the answer is a constant.
        delete this;
        return 1;
    case MOD_SET_SAMPLE_RATE:
        SetSampleRate(opt);
        return 0;
    case MOD_SET_BLOCK_SIZE:
        SetBlockSize(value);
        return 0;
    case MOD_GET_PIN_PROPERTIES:
        // The host's own record, passed on without being cleared.
        if (!ZT_CONTRACT(kSource, pointer != 0)) return 0;
        return GetPinProperties(index, static_cast<PinProperties*>(pointer)) ? 1 : 0;
    case MOD_DISPATCH_7:
    case MOD_DISPATCH_10:
        // The constant false makes the check fail each time one of these opcodes arrives; the host
        // still gets 0.
        ZT_CONTRACT(kSource, false);
        return 0;
    case MOD_DISPATCH_8:
        OnDispatch8();
        return 0;
    case MOD_DISPATCH_12:
        OnDispatch12(index, pointer);
        return 0;
    default:
        return 0;
    }
}

bool ZTModule_base::Open() noexcept {
    SetupPins();
    return true;
}

void ZTModule_base::Close() noexcept {}
void ZTModule_base::ReservedA(int32_t, int32_t) noexcept {}
void ZTModule_base::SetSampleRate(float samplerate) noexcept { m_samplerate = samplerate; }
void ZTModule_base::SetBlockSize(int32_t blocksize) noexcept { m_blocksize = blocksize; }
float ZTModule_base::GetSampleRate() noexcept { return m_samplerate; }
int32_t ZTModule_base::GetBlockSize() noexcept { return m_blocksize; }
bool ZTModule_base::GetPinProperties(int32_t, PinProperties*) noexcept { return false; }
bool ZTModule_base::ReservedB(int32_t) noexcept { return false; }
bool ZTModule_base::ReservedC(int32_t) noexcept { return false; }
void ZTModule_base::OnDispatch8() noexcept {}
void ZTModule_base::OnDataEvent(uint32_t, int32_t, uint16_t) noexcept {}
void ZTModule_base::OnDispatch12(int32_t, void*) noexcept {}

intptr_t ZTModule_base::CallHost(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float opt) noexcept {
    if (!ztaudioMaster) return 0;
    return ztaudioMaster(&m_record, opcode, index, value, pointer, opt);
}

uint32_t ZTModule_base::SampleClock() noexcept {
    // Keeps the low 32 bits of the answer, so the clock wraps: 4294967296 reads as 0.
    return static_cast<uint32_t>(CallHost(HOST_GET_SAMPLE_CLOCK, 0, 0, nullptr, 0.0f));
}

ZTPin* ZTModule_base::GetPin(int32_t index) noexcept {
    if (!ZT_CONTRACT(kSource, m_pins != 0)) return nullptr;
    // With 4 pins, indices 0 to 3 pass. Without an array the count is 0, so the check above serves
    // to report that case separately.
    if (!ZT_CONTRACT(kSource, index >= 0 && index < GetPinCount())) return nullptr;
    return &m_pins[index];
}

int32_t ZTModule_base::GetPinCount() const noexcept { return zt::PinArrayLength(m_pins); }

void ZTModule_base::SetProcessFunction(ProcessRoutine routine) noexcept {
    m_processfunction = routine;
    // The record holds the new entry before the host hears of it.
    m_record.process = routine.entry;
    CallHost(HOST_SET_PROCESS_FUNCTION, 0, 0, nullptr, 0.0f);
}

void ZTModule_base::DefaultProcess(int32_t, int32_t) noexcept {}

void ZTModule_base::ReleasePins() noexcept {
    zt::DeletePinArray(m_pins);
    // SetupPins and the destructor both release, so a stale pointer here would be freed twice.
    m_pins = nullptr;
}

void ZTModule_base::SetupPins() noexcept {
    // A second Open replaces the pins of the first.
    ReleasePins();

    const intptr_t answer = CallHost(HOST_GET_PIN_COUNT, 0, 0, nullptr, 0.0f);
    // Capped instead of cut: a 64-bit answer of 4294967298 would otherwise turn into 2 pins. The
    // capped value is above kMaxPinCount, so NewPinArray refuses it.
    int32_t pin_count = answer > INT32_MAX ? INT32_MAX : static_cast<int32_t>(answer);
    if (!ZT_CONTRACT(kSource, pin_count >= 0)) pin_count = 0;

    // A count too large to allocate leaves the module without pins.
    m_pins = zt::NewPinArray(pin_count);
    // A count of 0 passes this test, because an empty array is not null.
    if (!m_pins) return;

    PinProperties properties;
    int32_t i = 0;
    for (;;) {
        // The description of index i is asked for before i is compared with
        // the count, so the index equal to the count is asked for too.
        std::memset(&properties, 0, sizeof properties);
        if (!GetPinProperties(i, &properties)) break;
        // Keeps Init inside the array when the module describes more pins than the host counted.
        if (i >= pin_count) break;
        m_pins[i].Init(this, i, properties.datatype, properties.value_address);
        ++i;
    }

    // The last bound pin's description decides whether it repeats.
    std::memset(&properties, 0, sizeof properties);
    // The loop's last query was for index i and overwrote properties, so the last bound pin has to
    // be described again.
    GetPinProperties(i - 1, &properties);
    if (properties.flags & PIN_AUTODUPLICATE) {
        // With a host count of 5 and descriptions for pins 0 to 2, i is 3, and pins 3 and 4 take
        // pin 2's data type. The null variable gives each its own storage. Without the flag they
        // stay unbound.
        for (int32_t position = i; position < pin_count; ++position)
            m_pins[position].Init(this, position, properties.datatype, nullptr);
    }
}

extern "C" int32_t ZT_CDECL DispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                            int32_t value, void* pointer, float opt) noexcept {
    return static_cast<ZTModule_base*>(record->object)->Dispatcher(opcode, index, value, pointer, opt);
}

extern "C" void ZT_CDECL EventEntry(void* object, ModuleEvent* event) noexcept {
    static_cast<ZTModule_base*>(object)->HandleEvent(event);
}
