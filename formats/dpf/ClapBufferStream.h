#pragma once
// A CLAP input stream over bytes in memory, for handing DPF's state loader
// what we checked or made ourselves: a state that passed its check, a
// factory preset's program field.

#include <clap/stream.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace krakle_dpf {

class ClapBufferStream {
public:
    ClapBufferStream(const void* bytes, size_t size) noexcept
        : m_bytes(static_cast<const uint8_t*>(bytes)), m_size(size) {}
    ClapBufferStream(const ClapBufferStream&) = delete;
    ClapBufferStream& operator=(const ClapBufferStream&) = delete;

    // The stream; valid while this object lives (reading moves it on, so
    // the object itself is not const).
    const clap_istream_t* Stream() const noexcept { return &m_stream; }

private:
    static int64_t Read(const clap_istream_t* stream, void* buffer, uint64_t size) noexcept {
        auto* self = static_cast<ClapBufferStream*>(stream->ctx);
        const size_t left = self->m_size - self->m_read;
        const size_t count = size < left ? static_cast<size_t>(size) : left;
        if (count) std::memcpy(buffer, self->m_bytes + self->m_read, count);
        self->m_read += count;
        return static_cast<int64_t>(count);
    }

    const uint8_t* m_bytes;
    size_t m_size, m_read = 0;
    const clap_istream_t m_stream = {this, Read};
};

}  // namespace krakle_dpf
