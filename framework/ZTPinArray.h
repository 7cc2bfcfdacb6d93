// The pin array of a module: pins created together, destroyed together, last
// first. The array records its own length in front of the first pin, so a
// lookup by pin number can be checked without a separate count.
#ifndef KRAKLE_FRAMEWORK_ZTPINARRAY_H
#define KRAKLE_FRAMEWORK_ZTPINARRAY_H

#include <cstdint>

#include "ZTPin.h"

namespace zt {

// The largest pin count a module accepts; a larger host count is treated like
// an array that cannot be allocated.
constexpr int32_t kMaxPinCount = 65536;

// count unbound pins; a count of 0 gives an empty, non-null array. Null when
// count is negative or above kMaxPinCount, or memory runs out. Never throws.
ZTPin* NewPinArray(int32_t count) noexcept;

// The length recorded by NewPinArray; 0 for null.
int32_t PinArrayLength(const ZTPin* pins) noexcept;

// Destroys every pin, last first, and frees the storage. Null is ignored.
void DeletePinArray(ZTPin* pins) noexcept;

}  // namespace zt

#endif
