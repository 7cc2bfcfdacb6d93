// A module with two outputs, OutL = In and OutR = -In, whose texts are in
// cp1252 as a Windows author's source gives them: for the plot of every
// output and for JSON of texts that are not UTF-8.
#include <cstdint>

#include "framework/ModuleExports.h"
#include "framework/ZTModule_base.h"

class TwoOutputs : public ZTModule_base {
public:
    enum Pin : int32_t { kIn = 0, kOutL = 1, kOutR = 2 };
    static constexpr int32_t kPins = 3;
    static const char* const kName;
    static const char* const kIdentifier;
    static const char* const kAbout;

    TwoOutputs(ZTHostCallback host_callback, void* host_handle) noexcept : ZTModule_base(host_callback, host_handle) {}

    bool Open() noexcept override {
        SetProcessFunction(ProcessRoutineOf<&TwoOutputs::Process>());
        return ZTModule_base::Open();
    }

    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override {
        if (index < 0 || index >= kPins) return false;
        switch (static_cast<Pin>(index)) {
        case kIn:
            properties->name = "In";
            properties->direction = PIN_INPUT;
            properties->default_text = "0.5";
            properties->value_address = &m_in;
            break;
        case kOutL:
            properties->name = "OutL";
            properties->direction = PIN_OUTPUT;
            properties->value_address = &m_left;
            break;
        case kOutR:
            properties->name = "OutR";
            properties->direction = PIN_OUTPUT;
            properties->value_address = &m_right;
            break;
        }
        properties->datatype = DT_FSAMPLE;
        return true;
    }

    void Process(int32_t start, int32_t count) noexcept {
        if (count <= 0 || !m_in) return;
        for (int32_t i = start; i < start + count; ++i) {
            const float in = m_in[i];
            if (m_left) m_left[i] = in;
            if (m_right) m_right[i] = -in;
        }
    }

private:
    float* m_in = nullptr;
    float* m_left = nullptr;
    float* m_right = nullptr;
};

const char* const TwoOutputs::kName = "Two";
const char* const TwoOutputs::kIdentifier = "TST TwoOutputs";
// "Café, “quoted”" in cp1252.
const char* const TwoOutputs::kAbout = "Caf\xE9, \x93quoted\x94\n";

ZT_MODULE_EXPORTS(TwoOutputs)
