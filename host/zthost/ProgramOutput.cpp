/*
 * Moves the original stdout to a private descriptor, points descriptor 1 at stderr, and sends the
 * program's own output through a small buffer that remembers its first write error. The
 * constructor sets this up; Finished() flushes, closes the copy and reports the outcome; the
 * destructor puts descriptor 1 back if the copy is still open. A process-wide flag tells the exit
 * handler whether an exit came in between.
 */
#include "ProgramOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "AtomicOutput.h"
#include "OriginalDescriptors.h"
#include "RegularFile.h"
#include "ZthostError.h"

namespace zthost {
namespace {

std::atomic<bool> g_running{false};

// _exit replaces the status the module gave and skips the remaining exit handlers.
extern "C" void OnExitDuringRun() {
    if (!g_running.load()) return;
    AtomicOutput::AbandonAll();
    static const char message[] =
        "zthost: the module ended the process (it called exit); nothing was written\n";
    if (::write(2, message, sizeof message - 1) < 0) {
    }
    ::_exit(kExitError);
}

}  // namespace

ProgramOutput::ProgramOutput() : m_fallback(&std::cout) {
    // The static registers the handler once, however many objects are made; g_running switches its
    // effect on and off.
    static const bool registered = std::atexit(&OnExitDuringRun) == 0;
    (void)registered;
    g_running.store(true);
    // Flushed before descriptor 1 moves, or text already buffered would come out on stderr.
    std::cout.flush();
    std::fflush(stdout);
    RecordStartDescriptors();
    bool closed[3];
    FillClosedStandardDescriptors(closed);
    for (int fd = 1; fd < 3; ++fd)
        if (closed[fd]) KeepOriginalDescriptor(fd, -1);
    m_closed = closed[1];
    if (m_closed) {
        // Every write fails, as it would have.
        m_buffer.fd = -1;
        // -2 rather than -1 keeps stream() on m_stream, whose writes fail with EBADF, instead of
        // std::cout, which now reaches stderr.
        m_own = -2;
        ::dup2(2, 1);
        return;
    }
    m_own = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (m_own < 0) return;
    if (::dup2(2, 1) < 0) {
        ::close(m_own);
        m_own = -1;
        return;
    }
    m_buffer.fd = m_own;
    KeepOriginalDescriptor(1, m_own);
}

ProgramOutput::~ProgramOutput() {
    if (m_own >= 0) m_stream.flush();
    g_running.store(false);
    if (m_own < 0) return;
    // What the module left in stdio's buffer must go to stderr before descriptor 1 is the original
    // again.
    std::fflush(stdout);
    ::dup2(m_own, 1);
    ::close(m_own);
}

std::string ProgramOutput::Finished() {
    g_running.store(false);
    if (m_own == -1) {  // std::cout
        std::cout.flush();
        return std::cout ? std::string() : std::string("writing to stdout failed");
    }
    m_stream.flush();
    if (m_closed && m_buffer.error) return "cannot write to stdout: it is closed";
    if (m_buffer.error) return std::string("writing to stdout failed: ") + std::strerror(m_buffer.error);
    if (m_own < 0) return std::string();
    // The last descriptor of the original stdout: a file system that reports
    // a failed write only on closing (NFS) reports it here.
    const int own = m_own;
    // Cleared before the close, so that the destructor does not use a closed descriptor.
    m_own = -1;
    KeepOriginalDescriptor(1, -1);
    if (::close(own) != 0 && errno != EINTR) return std::string("writing to stdout failed: ") + std::strerror(errno);
    return std::string();
}

bool ProgramOutput::Buffer::Write(const char* data, std::streamsize size) {
    if (size == 0) return error == 0;
    if (error) return false;
    if (fd < 0) {
        error = EBADF;
        return size == 0;
    }
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

ProgramOutput::Buffer::int_type ProgramOutput::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ProgramOutput::Buffer::xsputn(const char* data, std::streamsize size) {
    // With 4000 bytes pending, 200 more would pass 4096, so the pending ones are written first and
    // the 200 buffered; a 5000-byte piece then goes straight to Write, which keeps the order.
    if (m_used + size > static_cast<std::streamsize>(sizeof m_pending)) {
        if (sync() != 0) return 0;
        if (size > static_cast<std::streamsize>(sizeof m_pending)) return Write(data, size) ? size : 0;
    }
    std::memcpy(m_pending + m_used, data, static_cast<size_t>(size));
    m_used += size;
    return size;
}

int ProgramOutput::Buffer::sync() {
    const bool ok = m_used == 0 ? error == 0 : Write(m_pending, m_used);
    // Reset even after a failure: the bytes are dropped, not retried, and the error stays in the
    // buffer.
    m_used = 0;
    return ok ? 0 : -1;
}

}  // namespace zthost
