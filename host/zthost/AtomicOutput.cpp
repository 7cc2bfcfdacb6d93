/*
 * Writes a file under a temporary name in the target's folder and renames it over the target on
 * Commit, so a reader finds the old content or the whole new one. The constructor creates the
 * file, WriteAll appends to it, and Commit syncs, closes and renames; an object destroyed without
 * a successful Commit removes its temporary file. Paths in progress also stand in a table of slots
 * shared by the objects, from which the signal handler or AbandonAll unlinks them.
 */
#include "AtomicOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "ZthostError.h"

namespace zthost {
namespace {

// The temporary files in progress, in storage the signal handler can read
// without allocating: a path is written first, then its slot marked active.
constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;
char g_paths[kSlots][kPathBytes];
std::atomic<int> g_active[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these flags");

const int kCleanupSignals[] = {SIGINT, SIGTERM};
std::atomic<bool> g_handler_installed{false};

void RemoveTemporaryFiles() {
    for (int slot = 0; slot < kSlots; ++slot)
        if (g_active[slot].exchange(0)) ::unlink(g_paths[slot]);
}

extern "C" void RemoveTemporaryFilesAndDie(int signal_number) {
    RemoveTemporaryFiles();
    // Then the signal's own effect: the process ends as it would have.
    struct sigaction action {};
    // The signal stays blocked while its handler runs, so the raise below is pending until the
    // handler returns and then meets the default action.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
}

void InstallHandler() {
    if (g_handler_installed.exchange(true)) return;
    for (int signal_number : kCleanupSignals) {
        struct sigaction previous {};
        ::sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // e.g. a background job: keep ignoring it
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryFilesAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
}

// Blocks the cleanup signals on this thread for its lifetime, so that a
// temporary file is never created without being in the table.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : kCleanupSignals) sigaddset(&held, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    // Restoring the earlier mask, rather than unblocking, keeps a signal blocked that the caller
    // had blocked.
    sigset_t m_previous;
};

std::string Reason() { return std::strerror(errno); }

// The file that the destination's name stands for: a link's target, else itself.
std::string Target(const std::string& destination) {
    // lstat looks at the link itself. Renaming onto a link would replace the link and leave the
    // file it leads to unchanged, hence the resolved path.
    struct stat link {};
    if (::lstat(destination.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(destination.c_str(), nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return destination;
}

}  // namespace

AtomicOutput::AtomicOutput(const std::string& destination, const std::string& what)
    : m_destination(destination), m_target(Target(destination)), m_what(what) {
    const std::string cannot = destination + ": cannot write the " + what + " file: ";
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    // The rename would put a regular file in the place of a device or pipe.
    if (exists && !S_ISREG(existing.st_mode))
        throw ZthostError(cannot + "it exists and is no regular file (zthost writes whole files only)");
    const std::filesystem::path target(m_target);
    if (!target.has_filename()) throw ZthostError(cannot + "the path names a folder");
    // Staying in the target's folder keeps the rename within one directory: "out/a.bin" gets a
    // name starting "out/.a.bin.zthost-", and plain "a.bin" one in the current directory.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() + "/" : std::string();

    InstallHandler();
    SignalsHeld held;
    int slot = 0;
    while (slot < kSlots && g_active[slot].load()) ++slot;
    if (slot == kSlots) throw ZthostError(cannot + "too many output files at once");
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".zthost-%ld-%08x.tmp", static_cast<long>(::getpid()), random());
        m_temporary = folder + "." + target.filename().string() + suffix;
        // The terminating zero needs a byte as well, so 4095 characters is the longest path that
        // fits a slot.
        if (m_temporary.size() >= kPathBytes) throw ZthostError(cannot + "the path is too long");
        std::memcpy(g_paths[slot], m_temporary.c_str(), m_temporary.size() + 1);
        // O_EXCL refuses a name that exists, so no other file is overwritten; EEXIST leads to
        // another random suffix.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) throw ZthostError(cannot + Reason());
    }
    if (m_fd < 0) throw ZthostError(cannot + "no unused temporary name beside it");
    // Marked only once open has succeeded: before that, the path in the slot may name somebody
    // else's file, which the handler must not unlink.
    g_active[slot].store(1);
    m_slot = slot;
    // A replaced file keeps its permissions.
    if (exists) ::fchmod(m_fd, existing.st_mode & 07777);
}

AtomicOutput::~AtomicOutput() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temporary.empty()) ::unlink(m_temporary.c_str());
    // Freed after the unlink, so a signal in between still finds the path.
    if (m_slot >= 0) g_active[m_slot].store(0);
}

bool AtomicOutput::WriteAll(const void* data, size_t bytes) {
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        // write may take fewer bytes than asked: if 4 of 10 go out, the next round starts 4
        // further on with 6 left.
        const ssize_t written = ::write(m_fd, next, bytes);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

// The objects keep their state, so a later Commit finds no temporary file to rename and throws.
void AtomicOutput::AbandonAll() { RemoveTemporaryFiles(); }

void AtomicOutput::Commit() {
    const std::string failed = m_destination + ": writing the " + m_what + " file failed: ";
    if (m_committed) return;
    // The data must reach the disk before the rename makes it visible under the target's name.
    if (::fsync(m_fd) != 0) throw ZthostError(failed + Reason());
    const int fd = m_fd;
    // Cleared before close is checked, so the destructor does not close the same number again when
    // this throws.
    m_fd = -1;
    if (::close(fd) != 0) throw ZthostError(failed + Reason());
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) throw ZthostError(failed + Reason());
    m_committed = true;
    if (m_slot >= 0) g_active[m_slot].store(0);
    m_slot = -1;
}

}  // namespace zthost
