/*
 * Keeps a pin array and its length in one allocation: a header with the count, then the pins.
 * Callers hold only the pointer to the first pin, and the other functions step back from it to
 * find the header.
 */
#include "ZTPinArray.h"

#include <cstddef>
#include <new>

namespace zt {
namespace {

// Sits right in front of the first pin; aligned so the pins stay aligned.
struct alignas(ZTPin) PinArrayHeader {
    int32_t count;
};

PinArrayHeader* HeaderOf(const ZTPin* pins) noexcept {
    // Holds only for the pointer NewPinArray returned; from a later pin it would land inside the
    // array.
    return reinterpret_cast<PinArrayHeader*>(
        const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(pins)) -
        sizeof(PinArrayHeader));
}

}  // namespace

ZTPin* NewPinArray(int32_t count) noexcept {
    if (count < 0 || count > kMaxPinCount) return nullptr;
    const std::size_t bytes = sizeof(PinArrayHeader) + static_cast<std::size_t>(count) * sizeof(ZTPin);
    void* storage = ::operator new(bytes, std::nothrow);
    if (!storage) return nullptr;
    auto* header = new (storage) PinArrayHeader{count};
    auto* pins = reinterpret_cast<ZTPin*>(header + 1);
    for (int32_t i = 0; i < count; ++i) new (pins + i) ZTPin();
    return pins;
}

int32_t PinArrayLength(const ZTPin* pins) noexcept {
    return pins ? HeaderOf(pins)->count : 0;
}

void DeletePinArray(ZTPin* pins) noexcept {
    if (!pins) return;
    PinArrayHeader* header = HeaderOf(pins);
    // The test reads i before lowering it, so a count of 3 visits 2, 1, 0 and a count of 0 visits
    // nothing.
    for (int32_t i = header->count; i-- > 0;) pins[i].~ZTPin();
    header->~PinArrayHeader();
    ::operator delete(static_cast<void*>(header));
}

}  // namespace zt
