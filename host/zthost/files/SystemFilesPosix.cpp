// The POSIX side of SystemFiles.h. The writer's lock is flock(2): it belongs
// to the open file, not the process, so the writer reading its own file back
// through another descriptor does not lose it, and it is seen by every
// process on the machine whatever its PID namespace (on NFS, Linux makes it a
// lock the server keeps).
#include "SystemFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace zthost {
namespace sys {

long OwnProcess() { return static_cast<long>(::getpid()); }

// O_EXCL makes an existing name, even a dangling link, an error instead of a second writer. When
// the lock cannot be had, the new file is removed again.
int CreateLocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

WriterProbe ProbeWriter(const std::string& path) {
    WriterProbe probe;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        probe.state = errno == ENOENT ? WriterProbe::State::Gone : WriterProbe::State::Unknown;
        return probe;
    }
    if (!S_ISREG(status.st_mode)) {
        probe.state = WriterProbe::State::NotRegular;
        return probe;
    }
    // The name may have changed hands since lstat: O_NOFOLLOW refuses a link put there, O_NONBLOCK
    // keeps a FIFO from blocking the open, and the fstat below checks the file that was really
    // opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        probe.state = errno == ENOENT ? WriterProbe::State::Gone : WriterProbe::State::Unknown;
        return probe;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        probe.state = WriterProbe::State::NotRegular;
        return probe;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        probe.state = errno == EWOULDBLOCK ? WriterProbe::State::Writing : WriterProbe::State::Unknown;
    } else {
        probe.state = WriterProbe::State::Free;
        probe.bytes = static_cast<uint64_t>(status.st_size);
        // The later of the two, since a program can set the modification time back while the
        // change time still moves. With mtime 1000, ctime 1600 and a clock at 2000 the file counts
        // as unchanged for 400 seconds.
        const std::time_t changed = status.st_mtime > status.st_ctime ? status.st_mtime : status.st_ctime;
        probe.seconds_since = std::difftime(std::time(nullptr), changed);
    }
    const int error = errno;
    ::close(fd);  // releases the probe's own lock
    errno = error;
    return probe;
}

int RemoveFile(const char* path) noexcept { return ::unlink(path); }

long WriteSome(int fd, const void* data, size_t bytes) { return static_cast<long>(::write(fd, data, bytes)); }

bool FlushToDevice(int fd) {
    if (::fsync(fd) == 0) return true;
    // A pipe or a terminal has nothing to flush: what was written is there.
    return errno == EINVAL || errno == EROFS;
}

bool CloseFile(int fd) { return ::close(fd) == 0; }

// rename(2) works within one file system only; across two it fails with EXDEV.
bool RenameOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

const bool kRenamesOpenFiles = true;

// A rename changes the folder's entries, which an fsync of the file itself need not write out.
// Nothing is reported if the folder cannot be opened or flushed.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool ProcessHasEnded(long pid) {
    // kill would take 0 and negative numbers as process groups, and a number too large for pid_t
    // would be cut to another process's id: 4294967301 would become 5 with a 32-bit pid_t.
    if (pid <= 0 || static_cast<long>(static_cast<pid_t>(pid)) != pid) return false;
    // Signal 0 only checks for existence. EPERM means the process is there but may not be
    // signalled, so only ESRCH counts as ended.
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

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string text = folder && *folder ? folder : "/tmp";
    if (text.back() != '/') text += '/';
    return text;
}

FileKind KindOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return FileKind::Missing;
    if (S_ISREG(status.st_mode)) return FileKind::Regular;
    if (S_ISDIR(status.st_mode)) return FileKind::Directory;
    if (S_ISFIFO(status.st_mode)) return FileKind::Fifo;
    if (S_ISCHR(status.st_mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(status.st_mode)) return FileKind::BlockDevice;
    if (S_ISSOCK(status.st_mode)) return FileKind::Socket;
    return FileKind::Other;
}

ExistingFile Examine(const std::string& path) {
    ExistingFile existing;
    struct stat status {};
    existing.exists = ::stat(path.c_str(), &status) == 0;
    existing.regular = existing.exists && S_ISREG(status.st_mode);
    existing.owner = static_cast<uint32_t>(status.st_uid);
    existing.group = static_cast<uint32_t>(status.st_gid);
    existing.mode = static_cast<uint32_t>(status.st_mode & 07777);
    return existing;
}

bool WriteProtected(const std::string& path) {
    // AT_EACCESS asks for the effective user, the one a later open would be judged by. A missing
    // file or a read-only file system fails with another errno and is not called protected.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The owner and group first, since a change of owner clears the set-id bits.
bool KeepOwnerAndMode(int fd, const ExistingFile& existing) {
    struct stat created {};
    if (::fstat(fd, &created) != 0) return false;
    const uid_t owner = static_cast<uid_t>(existing.owner);
    const gid_t group = static_cast<gid_t>(existing.group);
    // Skipped when both already match, so a user replacing their own file needs no right to change
    // owners.
    if ((created.st_uid != owner || created.st_gid != group) && ::fchown(fd, owner, group) != 0) return false;
    return ::fchmod(fd, static_cast<mode_t>(existing.mode)) == 0;
}

bool DeviceAndIndex(const std::string& path, uint64_t& device, uint64_t& index) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    device = static_cast<uint64_t>(status.st_dev);
    index = static_cast<uint64_t>(status.st_ino);
    return true;
}

bool DescriptorDeviceAndIndex(int fd, uint64_t& device, uint64_t& index) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return false;
    device = static_cast<uint64_t>(status.st_dev);
    index = static_cast<uint64_t>(status.st_ino);
    return true;
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string text(real);
    std::free(real);
    return text;
}

bool ReadLink(const std::string& path, std::string& text) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
    // One byte more than the expected length, because readlink cuts off silently and a full buffer
    // is the only sign of it. A size of 11 gives 12 bytes; if the link has meanwhile grown to 20,
    // the full read doubles them to 24 and the next one fits.
    std::vector<char> buffer(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
    ssize_t length = 0;
    while ((length = ::readlink(path.c_str(), buffer.data(), buffer.size())) >= 0 &&
           static_cast<size_t>(length) == buffer.size())
        buffer.resize(buffer.size() * 2);
    // An empty text is refused as well: DescriptorNamed looks at its first character.
    if (length <= 0) return false;
    text.assign(buffer.data(), static_cast<size_t>(length));
    return true;
}

namespace {

// The descriptor that path spells, without following any link: -1 for none.
int DescriptorSpelt(const std::string& path) {
    const std::string normal = std::filesystem::absolute(path).lexically_normal().string();
    if (normal == "/dev/stdin") return 0;
    if (normal == "/dev/stdout") return 1;
    if (normal == "/dev/stderr") return 2;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      std::string("/proc/thread-self/fd/"), own}) {
        if (normal.compare(0, folder.size(), folder) != 0) continue;
        const std::string number = normal.substr(folder.size());
        // Nine digits always fit an int, so atoi cannot overflow. "/dev/fd/12" gives 12, while
        // "/dev/fd/12/x" and "/dev/fd/" give -1.
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::atoi(number.c_str());
    }
    return -1;
}

}  // namespace

int DescriptorNamed(const std::string& path) {
    // Each link of the chain in turn: /dev/stdout leads to /proc/self/fd/1,
    // whose own link names the file open there now, which need not be the
    // file that was open there when the process started.
    std::string current = path;
    // The limit ends a circle of links with -1. The spelling is tested before the link is read,
    // since following /proc/self/fd/1 would lose the number.
    for (int hops = 0; hops <= 40; ++hops) {
        const int fd = DescriptorSpelt(current);
        if (fd >= 0) return fd;
        std::string link;
        if (!ReadLink(current, link)) return -1;
        // A relative link counts from the folder that holds it: /tmp/out with the text
        // "../dev/stdout" becomes /tmp/../dev/stdout, which DescriptorSpelt reads as 1.
        const std::filesystem::path folder = std::filesystem::path(current).parent_path();
        current = link.front() == '/' || folder.empty() ? link : (folder / link).string();
    }
    return -1;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool IsOpenDescriptor(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

namespace {
// Used both for installing the handler and for CleanupSignalsHeld, so that a signal added here is
// also held off while a temporary file is being created.
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
}

void InstallCleanupHandler(void (*handler)(int)) {
    for (int signal_number : kCleanupSignals) {
        struct sigaction previous {};
        ::sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // e.g. nohup, a background job: keep ignoring it
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
    // A write past the file size limit then fails with EFBIG, which is reported.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Raising the signal with its default action lets the parent see a death by that signal instead of
// an exit status. Called inside the handler, the raise takes effect when the handler returns,
// since the signal is blocked until then.
void EndAsTheSignalWould(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
}

static_assert(sizeof(sigset_t) <= 256 && alignof(sigset_t) <= 8, "the saved mask fits CleanupSignalsHeld");

// Only the calling thread's mask changes. Objects may nest: the inner one saves a mask that
// already blocks the signals, so its end does not let them through.
CleanupSignalsHeld::CleanupSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kCleanupSignals) sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(m_previous));
}

// Has to run on the thread that constructed the object. A signal held off meanwhile is delivered
// once the old mask lets it through.
CleanupSignalsHeld::~CleanupSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(m_previous), nullptr);
}

}  // namespace sys
}  // namespace zthost
