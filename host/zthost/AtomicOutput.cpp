#include "AtomicOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "FileIdentity.h"
#include "ZthostError.h"

namespace zthost {
namespace {

// ---- The operating system's part: files, processes, signals ----
#ifdef _WIN32

long OwnProcess() { return static_cast<long>(::_getpid()); }

int CreateExclusive(const std::string& path) {
    return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int RemoveFile(const char* path) { return ::_unlink(path); }

long WriteSome(int fd, const char* data, size_t bytes) {
    return ::_write(fd, data, static_cast<unsigned>(bytes < (1u << 30) ? bytes : (1u << 30)));
}

bool FlushToDevice(int fd) { return ::_commit(fd) == 0; }

bool CloseFile(int fd) { return ::_close(fd) == 0; }

bool RenameOver(const std::string& from, const std::string& to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

void FlushFolder(const std::string&) {}

bool ProcessHasEnded(long pid) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA((folder + "*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do
        if (!(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            names.push_back(entry.cFileName);
    while (::FindNextFileA(search, &entry));
    ::FindClose(search);
    return names;
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// What a replaced file keeps, and who may replace it: Windows renames over a
// file only where its attributes allow, and the new file takes the folder's
// permissions.
struct Existing {
    bool exists = false;
    bool regular = false;
};

Existing Examine(const std::string& path) {
    Existing existing;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return existing;
    existing.exists = true;
    existing.regular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    return existing;
}

bool WriteProtected(const std::string& path) { return (::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; }

bool KeepOwnerAndMode(int, const Existing&) { return true; }

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGBREAK};

extern "C" void RemoveTemporaryFilesAndDie(int signal_number);

void InstallHandler() {
    for (int signal_number : kCleanupSignals) ::signal(signal_number, RemoveTemporaryFilesAndDie);
}

void EndAsTheSignalWould(int signal_number) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// Windows delivers these signals on a thread of their own: nothing to hold.
class SignalsHeld {
public:
    SignalsHeld() {}
};

#else

long OwnProcess() { return static_cast<long>(::getpid()); }

int CreateExclusive(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int RemoveFile(const char* path) { return ::unlink(path); }

long WriteSome(int fd, const char* data, size_t bytes) { return static_cast<long>(::write(fd, data, bytes)); }

bool FlushToDevice(int fd) { return ::fsync(fd) == 0; }

bool CloseFile(int fd) { return ::close(fd) == 0; }

bool RenameOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// The rename itself reaches the device with its folder.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool ProcessHasEnded(long pid) {
    if (pid <= 0 || static_cast<long>(static_cast<pid_t>(pid)) != pid) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) names.push_back(entry->d_name);
    ::closedir(listing);
    return names;
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

struct Existing {
    bool exists = false;
    bool regular = false;
    struct stat status {};
};

Existing Examine(const std::string& path) {
    Existing existing;
    existing.exists = ::stat(path.c_str(), &existing.status) == 0;
    existing.regular = existing.exists && S_ISREG(existing.status.st_mode);
    return existing;
}

// As cp decides: the user may not write the file (root may).
bool WriteProtected(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The owner and group first, since a change of owner clears the set-id bits.
bool KeepOwnerAndMode(int fd, const Existing& existing) {
    struct stat created {};
    if (::fstat(fd, &created) != 0) return false;
    if ((created.st_uid != existing.status.st_uid || created.st_gid != existing.status.st_gid) &&
        ::fchown(fd, existing.status.st_uid, existing.status.st_gid) != 0)
        return false;
    return ::fchmod(fd, existing.status.st_mode & 07777) == 0;
}

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTemporaryFilesAndDie(int signal_number);

void InstallHandler() {
    for (int signal_number : kCleanupSignals) {
        struct sigaction previous {};
        ::sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // e.g. nohup, a background job: keep ignoring it
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryFilesAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
    // A write past the file size limit then fails with EFBIG, which is reported.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void EndAsTheSignalWould(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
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
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

#endif

// ---- The table of temporary files in progress ----
// In storage a signal handler can read without allocating: a slot is
// reserved, its path written, then it is marked active.
constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;
enum SlotState : int { kFree = 0, kReserved = 1, kActive = 2 };
char g_paths[kSlots][kPathBytes];
std::atomic<int> g_state[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these flags");
std::atomic<bool> g_handler_installed{false};
std::atomic<unsigned> g_next_number{0};

extern "C" void RemoveTemporaryFilesAndDie(int signal_number) {
    AtomicOutput::AbandonAll();
    EndAsTheSignalWould(signal_number);
}

int ReserveSlot() {
    for (int slot = 0; slot < kSlots; ++slot) {
        int expected = kFree;
        if (g_state[slot].compare_exchange_strong(expected, kReserved)) return slot;
    }
    return -1;
}

std::string Reason() { return std::strerror(errno); }

// The process id in a name of zthost's temporary files: ".zthost-<pid>-<n>.tmp"
// (and ".<output>.zthost-<pid>-<hex>.tmp" of earlier versions); 0 for any
// other name.
long TemporaryOwner(const std::string& name) {
    const std::string marker = ".zthost-", suffix = ".tmp";
    const size_t at = name.rfind(marker);
    if (name.empty() || name[0] != '.' || at == std::string::npos || name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    size_t next = at + marker.size();
    long pid = 0;
    size_t digits = 0;
    for (; next < name.size() && name[next] >= '0' && name[next] <= '9' && digits < 10; ++next, ++digits)
        pid = pid * 10 + (name[next] - '0');
    if (digits == 0 || next >= name.size() || name[next] != '-') return 0;
    const size_t end = name.size() - suffix.size();
    if (++next >= end) return 0;
    for (; next < end; ++next)
        if (!std::isxdigit(static_cast<unsigned char>(name[next]))) return 0;
    return pid;
}

// The folder a file is written in, with its separator ("" for the current one).
std::string FolderOf(const std::string& path) {
    const std::filesystem::path whole(path);
    return whole.has_parent_path() ? whole.parent_path().string() + "/" : std::string();
}

}  // namespace

void AtomicOutput::AbandonAll() noexcept {
    for (int slot = 0; slot < kSlots; ++slot)
        if (g_state[slot].load() == kActive) RemoveFile(g_paths[slot]);
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& destination) {
    std::vector<std::string> notes;
    std::string target;
    if (!FollowLinks(destination, target)) return notes;
    const std::string folder = FolderOf(target);
    for (const std::string& name : NamesIn(folder)) {
        const long pid = TemporaryOwner(name);
        if (pid <= 0 || pid == OwnProcess() || !ProcessHasEnded(pid)) continue;
        const std::string path = folder + name;
        if (!IsRegularFile(path)) continue;
        const std::string what = path + ", a temporary file left by zthost process " + std::to_string(pid) +
                                 ", which has ended";
        if (RemoveFile(path.c_str()) == 0)
            notes.push_back("removed " + what);
        else if (errno != ENOENT)  // else another render removed it first
            notes.push_back("cannot remove " + what + ": " + Reason());
    }
    return notes;
}

AtomicOutput::AtomicOutput(const std::string& destination, const std::string& what)
    : m_destination(destination), m_what(what) {
    const std::string cannot = destination + ": cannot write the " + what + " file: ";
    if (!FollowLinks(destination, m_target))
        throw ZthostError(cannot + "it is a symbolic link whose chain of links does not end (a loop)");
    const Existing existing = Examine(m_target);
    if (existing.exists && !existing.regular)
        throw ZthostError(cannot + "it exists and is no regular file (zthost writes whole files only)");
    if (existing.exists && WriteProtected(m_target))
        throw ZthostError(cannot + "Permission denied: the file is write-protected, and zthost does not replace "
                                   "it; make it writable or remove it first");
    const std::filesystem::path target(m_target);
    if (!target.has_filename()) throw ZthostError(cannot + "the path names a folder");
    const std::string folder = FolderOf(m_target);

    if (!g_handler_installed.exchange(true)) InstallHandler();
    SignalsHeld held;
    const int slot = ReserveSlot();
    if (slot < 0) throw ZthostError(cannot + "too many output files at once");
    for (int attempt = 0; attempt < 1000 && m_fd < 0; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".zthost-%ld-%u.tmp", OwnProcess(), g_next_number.fetch_add(1));
        m_temporary = folder + name;
        if (m_temporary.size() >= kPathBytes) {
            g_state[slot].store(kFree);
            throw ZthostError(cannot + "the path is too long");
        }
        std::memcpy(g_paths[slot], m_temporary.c_str(), m_temporary.size() + 1);
        m_fd = CreateExclusive(m_temporary);
        if (m_fd < 0 && errno != EEXIST) {
            const std::string reason = Reason();
            g_state[slot].store(kFree);
            m_temporary.clear();
            throw ZthostError(cannot + "cannot create a file in its folder " + (folder.empty() ? "." : folder) +
                              ": " + reason);
        }
    }
    if (m_fd < 0) {
        g_state[slot].store(kFree);
        m_temporary.clear();
        throw ZthostError(cannot + "no unused temporary name in its folder");
    }
    g_state[slot].store(kActive);
    m_slot = slot;
    // A replaced file keeps its owner, group and mode; where it cannot, the
    // temporary file goes and nothing is replaced.
    if (existing.exists && !KeepOwnerAndMode(m_fd, existing)) {
        const std::string reason = Reason();
        Discard();
        throw ZthostError(cannot + "the replacement cannot keep the file's owner and mode: " + reason +
                           " (zthost replaces a file whole, and only root can make the new file another user's)");
    }
}

void AtomicOutput::Discard() noexcept {
    if (m_fd >= 0) CloseFile(m_fd);
    m_fd = -1;
    if (!m_committed && !m_temporary.empty()) RemoveFile(m_temporary.c_str());
    m_temporary.clear();
    if (m_slot >= 0) g_state[m_slot].store(kFree);
    m_slot = -1;
}

AtomicOutput::~AtomicOutput() { Discard(); }

bool AtomicOutput::WriteAll(const void* data, size_t bytes) {
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const long written = WriteSome(m_fd, next, bytes);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

void AtomicOutput::Commit() {
    const std::string failed = m_destination + ": writing the " + m_what + " file failed: ";
    if (m_committed) return;
    if (!FlushToDevice(m_fd)) throw ZthostError(failed + Reason());
    const int fd = m_fd;
    m_fd = -1;
    if (!CloseFile(fd)) throw ZthostError(failed + Reason());
    if (!RenameOver(m_temporary, m_target)) throw ZthostError(failed + Reason());
    m_committed = true;
    if (m_slot >= 0) g_state[m_slot].store(kFree);
    m_slot = -1;
    FlushFolder(FolderOf(m_target));
}

}  // namespace zthost
