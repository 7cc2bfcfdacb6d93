/*
 * Points descriptor 1 at stderr during a run and writes the program's own text through a duplicate
 * of the old stdout, by way of a 4096-byte buffer. The flag g_running links the object with the
 * exit handler: the constructor sets it, Finished or the destructor clears it, and the handler
 * acts only while it is set.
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
#include "ZthostError.h"

namespace zthost {
namespace {

std::atomic<bool> g_running{false};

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
    // A static, so that several objects in one process register the handler once.
    static const bool registered = std::atexit(&OnExitDuringRun) == 0;
    (void)registered;
    g_running.store(true);
    // Text already buffered must leave before descriptor 1 changes, or it would end up on stderr.
    std::cout.flush();
    std::fflush(stdout);
    m_own = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (m_own < 0) return;
    if (::dup2(2, 1) < 0) {
        ::close(m_own);
        m_own = -1;
        return;
    }
    m_buffer.fd = m_own;
}

ProgramOutput::~ProgramOutput() {
    m_stream.flush();
    g_running.store(false);
    if (m_own < 0) return;
    // What the module left in stdio's buffer still goes to stderr; flushed after the dup2 it would
    // land in the real stdout.
    std::fflush(stdout);
    ::dup2(m_own, 1);
    ::close(m_own);
}

void ProgramOutput::Finished() {
    m_stream.flush();
    g_running.store(false);
}

bool ProgramOutput::Buffer::Write(const char* data, std::streamsize size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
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
    // With 4000 bytes pending, 200 more flush the 4000 and are then stored; 5000 at once bypass
    // the buffer.
    if (m_used + size > static_cast<std::streamsize>(sizeof m_pending)) {
        if (sync() != 0) return 0;
        if (size > static_cast<std::streamsize>(sizeof m_pending)) return Write(data, size) ? size : 0;
    }
    std::memcpy(m_pending + m_used, data, static_cast<size_t>(size));
    m_used += size;
    return size;
}

int ProgramOutput::Buffer::sync() {
    const bool ok = Write(m_pending, m_used);
    m_used = 0;
    return ok ? 0 : -1;
}

}  // namespace zthost
