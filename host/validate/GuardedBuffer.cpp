/*
 * Keeps samples and both guard zones in one allocation, so a small overrun lands in a guard and
 * not in foreign memory. Outside addresses count from sample 0, which lies kGuardSamples into the
 * storage.
 */
#include "host/validate/GuardedBuffer.h"

#include <algorithm>
#include <cstring>

#include "host/validate/AddressPoisoning.h"

namespace ztvalidate {

GuardedBuffer::GuardedBuffer(int frames)
    : m_frames(std::max(frames, 0)),
      m_storage(static_cast<std::size_t>(m_frames + 2 * kGuardSamples), FloatOf(kGuardBits)) {}

void GuardedBuffer::Fill(float value) { std::fill(data(), data() + m_frames, value); }

std::vector<uint32_t> GuardedBuffer::Snapshot() const {
    std::vector<uint32_t> bits(m_storage.size());
    std::memcpy(bits.data(), m_storage.data(), bits.size() * sizeof(uint32_t));
    return bits;
}

// Compares bit patterns, because the guard value is a NaN and would not even equal itself as a
// float.
bool GuardedBuffer::GuardsIntact() const {
    for (int i = 0; i < kGuardSamples; ++i) {
        if (BitsOf(m_storage[static_cast<std::size_t>(i)]) != kGuardBits) return false;
        if (BitsOf(m_storage[m_storage.size() - 1 - static_cast<std::size_t>(i)]) != kGuardBits)
            return false;
    }
    return true;
}

void GuardedBuffer::PoisonOutside(int start, int count) {
    const float* begin = m_storage.data();
    const float* end = begin + m_storage.size();
    // An empty or ill-fitting run leaves nothing accessible, so the whole storage is poisoned.
    if (count <= 0 || start < 0 || start + count > m_frames) {
        PoisonRegion(begin, static_cast<std::size_t>(end - begin) * sizeof(float));
        return;
    }
    // With 256 frames, start 16 and count 32, the first region covers 64 + 16 = 80 samples and the
    // second 272.
    const float* run = data() + start;
    PoisonRegion(begin, static_cast<std::size_t>(run - begin) * sizeof(float));
    PoisonRegion(run + count, static_cast<std::size_t>(end - (run + count)) * sizeof(float));
}

void GuardedBuffer::Unpoison() { UnpoisonRegion(m_storage.data(), m_storage.size() * sizeof(float)); }

}  // namespace ztvalidate
