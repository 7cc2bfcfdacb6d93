// An independent model of one module's output, written from the module's
// definition and not from its code: given the samples its input pins hold at
// one frame, it gives the samples its output pins must hold. Whatever the
// module keeps per thread (e.g. a random sequence shared by every object on
// the thread) is a ModelState that the caller keeps per thread too.
#ifndef HOST_REGISTRY_MODULEMODEL_H
#define HOST_REGISTRY_MODULEMODEL_H

#include <cstdint>
#include <string>
#include <vector>

namespace registry {

// A thread's state as the model lays it out, in plain words.
struct ModelState {
    uint64_t words[4] = {};
};

class ModuleModel {
public:
    virtual ~ModuleModel() = default;

    // The audio pins the model reads and writes, by name, in the order Frame
    // takes and gives their samples. A caller maps them to pin indices from
    // the module's descriptions; the model applies only when it finds them all.
    virtual const std::vector<std::string>& InputPins() const = 0;
    virtual const std::vector<std::string>& OutputPins() const = 0;

    // The state of a thread that has not processed yet.
    virtual ModelState FreshState() const = 0;
    // One frame: inputs[i] is the sample of InputPins()[i]; writes outputs[j]
    // for OutputPins()[j] and advances state as the module would.
    virtual void Frame(const float* inputs, float* outputs, ModelState& state) const = 0;

    // This thread's state for this model, fresh on a thread's first call.
    ModelState& ThisThreadState() const;
};

}  // namespace registry

#endif
