// The Windows side of SystemFiles.h. The writer's lock is LockFileEx on one
// byte far beyond any data: Windows locks are mandatory for the range they
// cover, and nothing is ever read there, so the writer's own reading back is
// not blocked. Windows has no owners and modes to keep (a new file takes its
// folder's permissions) and no symbolic links that zthost follows.
#include "SystemFiles.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace zthost {
namespace sys {
namespace {

// The locked byte: at 2^62, past any file a render writes.
constexpr DWORD kLockOffsetHigh = 0x40000000u;

// CreateLocked and ProbeWriter both go through here, so they compete for the same byte. The
// OVERLAPPED carries only the offset: 0x40000000 in the high half is 0x40000000 * 2^32 = 2^62. A
// lock held elsewhere fails at once instead of waiting.
bool LockByte(HANDLE file) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

double SecondsSince(const FILETIME& time) {
    FILETIME now_time;
    ::GetSystemTimeAsFileTime(&now_time);
    ULARGE_INTEGER now, then;
    now.LowPart = now_time.dwLowDateTime;
    now.HighPart = now_time.dwHighDateTime;
    then.LowPart = time.dwLowDateTime;
    then.HighPart = time.dwHighDateTime;
    // FILETIME counts 100-nanosecond steps, so a difference of 25,000,000 is 2.5 seconds. A time
    // ahead of the clock gives 0, because the unsigned subtraction would wrap to a huge age.
    return now.QuadPart > then.QuadPart ? static_cast<double>(now.QuadPart - then.QuadPart) / 1e7 : 0.0;
}

}  // namespace

long OwnProcess() { return static_cast<long>(::_getpid()); }

int CreateLocked(const std::string& path) {
    // _O_BINARY keeps the runtime from turning each line feed into a carriage return and a line
    // feed, and _O_NOINHERIT keeps a child from holding the file open after the writer has closed
    // it.
    const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0) return -1;
    // The lock goes with the handle: released when it closes or the process ends.
    if (!LockByte(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)))) {
        ::_close(fd);
        ::_unlink(path.c_str());
        // LockFileEx reports through GetLastError and not errno, so the reason is set by hand,
        // after the calls that could change it.
        errno = EACCES;
        return -1;
    }
    return fd;
}

WriterProbe ProbeWriter(const std::string& path) {
    WriterProbe probe;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        probe.state = WriterProbe::State::Gone;
        return probe;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
        probe.state = WriterProbe::State::NotRegular;
        return probe;
    }
    // Shares everything: without FILE_SHARE_WRITE the open would fail while the writer has the
    // file open, and the probe must not stop others from renaming or deleting the file.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        probe.state = ::GetLastError() == ERROR_FILE_NOT_FOUND ? WriterProbe::State::Gone
                                                                : WriterProbe::State::Unknown;
        errno = EACCES;
        return probe;
    }
    if (!LockByte(file)) {
        probe.state = ::GetLastError() == ERROR_LOCK_VIOLATION ? WriterProbe::State::Writing
                                                                : WriterProbe::State::Unknown;
    } else {
        probe.state = WriterProbe::State::Free;
        BY_HANDLE_FILE_INFORMATION information{};
        if (::GetFileInformationByHandle(file, &information)) {
            // Widened before the shift, since a 32-bit value cannot be shifted by 32: halves 1 and
            // 5 give 4294967301.
            probe.bytes = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
            probe.seconds_since = SecondsSince(information.ftLastWriteTime);
        }
    }
    ::CloseHandle(file);  // releases the probe's own lock
    return probe;
}

int RemoveFile(const char* path) noexcept { return ::_unlink(path); }

long WriteSome(int fd, const void* data, size_t bytes) {
    // _write takes an unsigned count and returns an int, so one call is capped at 2^30 bytes. A
    // request for 3 GiB writes 1 GiB at most, and the caller has to go on from the returned count.
    return ::_write(fd, data, static_cast<unsigned>(bytes < (1u << 30) ? bytes : (1u << 30)));
}

bool FlushToDevice(int fd) { return ::_commit(fd) == 0; }

bool CloseFile(int fd) { return ::_close(fd) == 0; }

bool RenameOver(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk, so FlushFolder has nothing
    // left to do.
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

const bool kRenamesOpenFiles = false;

void FlushFolder(const std::string&) {}

bool ProcessHasEnded(long pid) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    // A process that has ended can still be opened while someone holds a handle to it, so a
    // successful open proves nothing; the wait with a timeout of 0 asks whether it has ended
    // without blocking.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // The pattern is folder with "*" appended, so folder must bring its own separator, as
    // TemporaryFolder's result does; "" lists the current one.
    HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do
        names.push_back(entry.cFileName);
    while (::FindNextFileA(search, &entry));
    ::FindClose(search);
    return names;
}

std::string TemporaryFolder() {
    char folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof folder, folder);
    // A length above MAX_PATH is the size that would have been needed, with no usable path in
    // folder.
    if (length == 0 || length > MAX_PATH) return std::string();
    return std::string(folder, length);
}

FileKind KindOf(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::CharacterDevice;
    return FileKind::Regular;
}

ExistingFile Examine(const std::string& path) {
    ExistingFile existing;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return existing;
    existing.exists = true;
    existing.regular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    return existing;
}

bool WriteProtected(const std::string& path) {
    return (::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
}

// True rather than false, because there is nothing to keep and so nothing that failed.
bool KeepOwnerAndMode(int, const ExistingFile&) { return true; }

// Access 0 asks for information only, so files that others hold open can be examined, and
// FILE_FLAG_BACKUP_SEMANTICS lets folders be opened too.
bool DeviceAndIndex(const std::string& path, uint64_t& device, uint64_t& index) {
    // The volume and the file's index on it: Windows has no inode in stat.
    HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(file, &information) != 0;
    ::CloseHandle(file);
    if (!known) return false;
    device = information.dwVolumeSerialNumber;
    index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool DescriptorDeviceAndIndex(int fd, uint64_t& device, uint64_t& index) {
    // The handle still belongs to the descriptor, so it is not closed here.
    HANDLE file = fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION information{};
    if (file == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file, &information)) return false;
    device = information.dwVolumeSerialNumber;
    index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

std::string RealPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? std::string() : real.string();
}

bool ReadLink(const std::string&, std::string&) { return false; }

int DescriptorNamed(const std::string&) { return -1; }

bool IsTerminal(int fd) { return ::_isatty(fd) != 0; }

bool IsOpenDescriptor(int fd) { return fd >= 0 && ::_get_osfhandle(fd) != -1; }

namespace {
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGBREAK};
}

void InstallCleanupHandler(void (*handler)(int)) {
    // The C runtime restores the default action before it calls the handler, so a second Ctrl+C
    // while the handler runs ends the process.
    for (int signal_number : kCleanupSignals) ::signal(signal_number, handler);
}

void EndAsTheSignalWould(int signal_number) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// Windows delivers these signals on a thread of their own: nothing to hold.
CleanupSignalsHeld::CleanupSignalsHeld() : m_previous{} {}
CleanupSignalsHeld::~CleanupSignalsHeld() {}

}  // namespace sys
}  // namespace zthost
