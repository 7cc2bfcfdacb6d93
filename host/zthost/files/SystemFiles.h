// What zthost's file handling needs of the operating system, one interface
// with a POSIX side (SystemFilesPosix.cpp) and a Windows side
// (SystemFilesWindows.cpp); everything above it is written once. Failing
// calls leave the reason in errno.
#ifndef ZTHOST_SYSTEMFILES_H
#define ZTHOST_SYSTEMFILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zthost {
namespace sys {

long OwnProcess();

// Creates path exclusively for writing (never inherited by a child) and takes
// the writer's lock on it before returning, so that a sweep in any process
// that shares the folder (another PID namespace, another machine) sees the
// file as being written until the descriptor is closed or the writer ends.
// The lock lies beyond any data (Windows locks are mandatory: the writer's own
// reading back is not blocked). -1 with errno on failure.
int CreateLocked(const std::string& path);

// What a probe of a temporary file without waiting finds.
struct WriterProbe {
    enum class State { Gone, NotRegular, Writing, Free, Unknown } state = State::Gone;
    uint64_t bytes = 0;          // its size, when Free
    double seconds_since = 0.0;  // since its last change, when Free
};
// Gone: no such file; NotRegular: a folder, a link or a device; Writing:
// another descriptor holds the writer's lock; Free: nobody holds it;
// Unknown: it cannot be opened or locked (errno says why).
WriterProbe ProbeWriter(const std::string& path);

// Async-signal-safe.
int RemoveFile(const char* path) noexcept;
long WriteSome(int fd, const void* data, size_t bytes);
bool FlushToDevice(int fd);
bool CloseFile(int fd);
// Over an existing file in one step.
bool RenameOver(const std::string& from, const std::string& to);
// POSIX renames a file that is still open (its writer then keeps its lock
// until the name is its destination's); Windows renames only closed ones.
extern const bool kRenamesOpenFiles;
// Makes a rename in folder ("" the current one) durable, where the system needs that.
void FlushFolder(const std::string& folder);
// True only when no process of that id exists in this one's view.
bool ProcessHasEnded(long pid);
// The names of the entries in folder ("" the current one).
std::vector<std::string> NamesIn(const std::string& folder);
// A folder for temporary files of no particular destination, with its separator.
std::string TemporaryFolder();

enum class FileKind { Missing, Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };
// What path is, its links followed; never opens it, so never blocks.
FileKind KindOf(const std::string& path);
// "a FIFO (named pipe)", "a folder", ...; for messages.
const char* KindName(FileKind kind);

// A file about to be replaced: what it is, and what its replacement keeps.
struct ExistingFile {
    bool exists = false;
    bool regular = false;
    uint32_t owner = 0, group = 0, mode = 0;  // POSIX only
};
ExistingFile Examine(const std::string& path);
// As cp decides: the user may not write the file (root may).
bool WriteProtected(const std::string& path);
// Gives the file open at fd the owner, group and mode of existing, where
// the system has them; false when it cannot.
bool KeepOwnerAndMode(int fd, const ExistingFile& existing);

// The file's device and index (inode); false when it does not exist.
bool DeviceAndIndex(const std::string& path, uint64_t& device, uint64_t& index);
bool DescriptorDeviceAndIndex(int fd, uint64_t& device, uint64_t& index);
// The absolute path with every link resolved; "" when path does not exist.
std::string RealPath(const std::string& path);
// A symbolic link's text; false when path is no link (or it went away).
bool ReadLink(const std::string& path, std::string& text);

// The descriptor a path names itself (/dev/stdout, /dev/stderr, /dev/stdin,
// /dev/fd/N, /proc/self/fd/N, /proc/<own pid>/fd/N, or a link to one), or -1.
// Windows paths name no descriptor.
int DescriptorNamed(const std::string& path);
bool IsTerminal(int fd);
bool IsOpenDescriptor(int fd);

// The signals that end the process and leave temporary files: their handler
// is installed once (a signal the process ignores stays ignored), and a file
// size limit becomes a write error instead of a signal.
void InstallCleanupHandler(void (*handler)(int));
// Ends the process as signal_number would have without the handler.
void EndAsTheSignalWould(int signal_number);

// Holds the cleanup signals off this thread for its lifetime, so that a
// temporary file is never created without being in the table of them.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld();
    ~CleanupSignalsHeld();
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    alignas(8) unsigned char m_previous[256];  // the thread's mask before, where there is one
};

}  // namespace sys
}  // namespace zthost

#endif
