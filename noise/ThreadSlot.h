// One 32-bit value per thread, zero on every new thread, that can be read and
// written without allocating or locking, also from a library loaded at run
// time. Its Windows spelling is in ThreadSlot.cpp; the TLS model attribute
// comes from boundary/Platform.h.
#ifndef KRAKLE_NOISE_THREADSLOT_H
#define KRAKLE_NOISE_THREADSLOT_H

#include <cstdint>

namespace platform {

uint32_t ReadThreadSlot() noexcept;
void WriteThreadSlot(uint32_t value) noexcept;

}  // namespace platform

#endif
