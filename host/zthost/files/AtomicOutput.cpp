/*
 * Writes an output through a locked temporary file and puts it in place only on Commit. The
 * constructor settles the real target, reserves a slot in a process-wide table, creates the file
 * and marks the slot active; WriteAll fills it; Commit renames it or copies it to a descriptor.
 * Discard undoes whatever is left, from the destructor or a failed constructor. The table is
 * shared with the signal handler, which removes the files of active slots. A separate sweep
 * deletes leftovers of ended processes, recognised by the process id in their names.
 */
#include "AtomicOutput.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "FileIdentity.h"
#include "OriginalDescriptors.h"
#include "SystemFiles.h"
#include "ZthostError.h"

namespace zthost {
namespace {

using namespace sys;

// ---- The table of temporary files in progress ----
// In storage a signal handler can read without allocating: a slot is
// reserved, its path written, then it is marked active.
constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;
// kFree has to stay 0: g_state has static storage and starts zeroed, so every slot begins free.
enum SlotState : int { kFree = 0, kReserved = 1, kActive = 2 };
char g_paths[kSlots][kPathBytes];
std::atomic<int> g_state[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these flags");
std::atomic<bool> g_handler_installed{false};
std::atomic<unsigned> g_next_number{0};

// Declared first with C linkage, as a signal handler should have; the definition below keeps it.
extern "C" void RemoveTemporaryFilesAndDie(int signal_number);
void RemoveTemporaryFilesAndDie(int signal_number) {
    AtomicOutput::AbandonAll();
    EndAsTheSignalWould(signal_number);
}

// The exchange lets only one thread move a slot from free to reserved. A failed exchange
// overwrites expected with the state it found, so expected is set again for each slot. -1 when all
// 8 are taken.
int ReserveSlot() {
    for (int slot = 0; slot < kSlots; ++slot) {
        int expected = kFree;
        if (g_state[slot].compare_exchange_strong(expected, kReserved)) return slot;
    }
    return -1;
}

// Reads errno as it is now, so call it before any cleanup that could change errno; callers below
// store the text first.
std::string Reason() { return std::strerror(errno); }

// The process id in a name of zthost's temporary files: ".zthost-<pid>-<n>.tmp"
// (and ".<output>.zthost-<pid>-<hex>.tmp" of earlier versions); 0 for any
// other name.
long TemporaryOwner(const std::string& name) {
    // The last marker counts, since an output's own name may contain one too. For
    // ".zthost-1234-7.tmp", at is 0, the digits from index 8 give pid 1234, index 12 is the dash,
    // and the "7" before end (14) passes as hexadecimal.
    const std::string marker = ".zthost-", suffix = ".tmp";
    const size_t at = name.rfind(marker);
    if (name.empty() || name[0] != '.' || at == std::string::npos || name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    size_t next = at + marker.size();
    long pid = 0;
    size_t digits = 0;
    // At most ten digits are read; an eleventh leaves next on a digit, which fails the test for
    // the dash.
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
    // "d/out.raw" gives "d/", "out.raw" gives "", so a file name can be appended directly.
    const std::filesystem::path whole(path);
    return whole.has_parent_path() ? whole.parent_path().string() + "/" : std::string();
}

}  // namespace

void AtomicOutput::AbandonAll() noexcept {
    // A reserved slot is passed over, because its path may be only half written.
    for (int slot = 0; slot < kSlots; ++slot)
        if (g_state[slot].load() == kActive) RemoveFile(g_paths[slot]);
}

// A temporary file whose writer took no lock (zthost before it locked them)
// or died between creating and locking it, left alone for this long.
constexpr double kUnlockedSettleSeconds = 60.0;

bool NamesStandardOutput(const std::string& destination) { return DescriptorNamed(destination) == 1; }

std::vector<std::string> RemoveStaleTemporaries(const std::string& destination) {
    std::vector<std::string> notes;
    // A descriptor's data waits in the temporary folder.
    const std::string swept = DescriptorNamed(destination) >= 0 ? TemporaryFolder() + "zthost-output" : destination;
    std::string target;
    // A loop of links has no folder to sweep; the constructor is what reports it.
    if (!FollowLinks(swept, target)) return notes;
    const std::string folder = FolderOf(target);
    for (const std::string& name : NamesIn(folder)) {
        const long pid = TemporaryOwner(name);
        // 0 stands for a name not of zthost's form. This process's own files are skipped, as they
        // may belong to another output still being written.
        if (pid <= 0 || pid == OwnProcess() || !ProcessHasEnded(pid)) continue;
        const std::string path = folder + name;
        // A file with data was written under its lock; an empty one may be
        // a writer's between its creation and its lock.
        const WriterProbe probe = ProbeWriter(path);
        if (probe.state != WriterProbe::State::Free) continue;
        if (probe.bytes == 0 && probe.seconds_since < kUnlockedSettleSeconds) continue;
        const std::string what = path + ", a temporary file left by zthost process " + std::to_string(pid) +
                                 ", which has ended (nothing holds the file's lock)";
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
    const int named = DescriptorNamed(destination);
    if (named >= 0) {
        if (named == 0) throw ZthostError(cannot + "it names stdin, which is for reading");
        if (named == 2)
            throw ZthostError(cannot + "it names stderr, where zthost's messages and the module's output go and "
                                       "would be mixed with the file; write it to a file or to stdout");
        const int fd = OriginalDescriptor(named);
        const std::string which = named == 1 ? "stdout" : "descriptor " + std::to_string(named);
        // OriginalDescriptor gives -1 for a descriptor that was closed at the start.
        if (!IsOpenDescriptor(fd)) throw ZthostError(cannot + which + " is closed (it was when zthost started)");
        if (IsTerminal(fd))
            throw ZthostError(cannot + which + " is a terminal, and zthost writes no binary file to one; "
                                       "redirect it to a file or a pipe");
        // Both numbers must match, as an index is unique only within one device.
        uint64_t device = 0, index = 0, error_device = 0, error_index = 0;
        if (named == 1 && DescriptorDeviceAndIndex(fd, device, index) &&
            DescriptorDeviceAndIndex(OriginalDescriptor(2), error_device, error_index) && device == error_device &&
            index == error_index)
            throw ZthostError(cannot + "stdout is the same file as stderr, where zthost's messages go and would "
                                       "be mixed with the file; redirect the two apart");
        // Nothing is ever created at this m_target or renamed onto it; it only makes FolderOf
        // below give the temporary folder.
        m_descriptor = fd;
        m_target = TemporaryFolder() + "zthost-output";
    } else if (!FollowLinks(destination, m_target))
        throw ZthostError(cannot + "it is a symbolic link whose chain of links does not end (a loop)");
    // For a descriptor this stays a default ExistingFile, so the checks of type, protection and
    // owner do not apply.
    const ExistingFile existing = m_descriptor >= 0 ? ExistingFile() : Examine(m_target);
    if (existing.exists && !existing.regular)
        throw ZthostError(cannot + "it exists and is no regular file (zthost writes whole files only)");
    // Checked explicitly because on POSIX a rename needs write permission on the folder, not on
    // the file it replaces.
    if (existing.exists && WriteProtected(m_target))
        throw ZthostError(cannot + "Permission denied: the file is write-protected, and zthost does not replace "
                                   "it; make it writable or remove it first");
    const std::filesystem::path target(m_target);
    if (!target.has_filename()) throw ZthostError(cannot + "the path names a folder");
    const std::string folder = FolderOf(m_target);

    // The exchange makes only the first output of the process install the handler.
    if (!g_handler_installed.exchange(true)) InstallCleanupHandler(RemoveTemporaryFilesAndDie);
    // From CreateLocked until the slot is active, the file exists but AbandonAll would pass it
    // over; held lives across that stretch.
    CleanupSignalsHeld held;
    const int slot = ReserveSlot();
    if (slot < 0) throw ZthostError(cannot + "too many output files at once");
    // Only a name that already exists (EEXIST) leads to another attempt, with the next number; any
    // other error ends the search at once.
    for (int attempt = 0; attempt < 1000 && m_fd < 0; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".zthost-%ld-%u.tmp", OwnProcess(), g_next_number.fetch_add(1));
        m_temporary = folder + name;
        // The longest path accepted is 4095 bytes, which leaves room for the terminating zero
        // copied below.
        if (m_temporary.size() >= kPathBytes) {
            g_state[slot].store(kFree);
            throw ZthostError(cannot + "the path is too long");
        }
        std::memcpy(g_paths[slot], m_temporary.c_str(), m_temporary.size() + 1);
        m_fd = CreateLocked(m_temporary);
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
    // Last, after the path is complete and the file exists: from here a signal removes it.
    g_state[slot].store(kActive);
    m_slot = slot;
    // A replaced file keeps its owner, group and mode; where it cannot, the
    // temporary file goes and nothing is replaced.
    if (existing.exists && !KeepOwnerAndMode(m_fd, existing)) {
        // Taken before Discard, whose calls may change errno. Discard is called by hand because a
        // constructor that throws never reaches its own destructor.
        const std::string reason = Reason();
        Discard();
        throw ZthostError(cannot + "the replacement cannot keep the file's owner and mode: " + reason +
                           " (zthost replaces a file whole, and only root can make the new file another user's)");
    }
}

// The slot is freed only after the file is removed, so that a signal in between still finds it.
// Each field is reset, which makes a second call do nothing.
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
        // A write may take fewer bytes than asked; the loop goes on with the rest, and repeats a
        // call that a signal interrupted.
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
    if (m_descriptor >= 0) {
        CopyToDescriptor(failed);
        return;
    }
    // Before the rename, so that a crash cannot leave the destination replaced by data that never
    // reached the device.
    if (!FlushToDevice(m_fd)) throw ZthostError(failed + Reason());
    // Where the system allows, renamed while still open and locked, so that
    // no sweep ever sees the finished file unlocked under its temporary name.
    if (kRenamesOpenFiles && !RenameOver(m_temporary, m_target)) throw ZthostError(failed + Reason());
    const int fd = m_fd;
    // Cleared before the close, so that Discard cannot close the same number again when the close
    // fails.
    m_fd = -1;
    if (!CloseFile(fd)) {
        const std::string reason = Reason();
        if (kRenamesOpenFiles) m_committed = true;  // the destination is replaced: nothing left to remove
        throw ZthostError(failed + reason + (kRenamesOpenFiles ? " (on closing it, after it replaced the file)" : ""));
    }
    if (!kRenamesOpenFiles && !RenameOver(m_temporary, m_target)) throw ZthostError(failed + Reason());
    m_committed = true;
    if (m_slot >= 0) g_state[m_slot].store(kFree);
    m_slot = -1;
    // The rename is a change to the folder, so the folder is flushed as well.
    FlushFolder(FolderOf(m_target));
}

void AtomicOutput::CopyToDescriptor(const std::string& failed) {
    // Opened for reading while the lock is still held; the temporary file is
    // then removed as it would be after an error.
    std::FILE* in = std::fopen(m_temporary.c_str(), "rb");
    if (!in) throw ZthostError(failed + "cannot read back " + m_temporary + ": " + Reason());
    // Closed before anything is copied, so that an error on closing stops the output before its
    // first byte goes out.
    const int fd = m_fd;
    m_fd = -1;
    if (!CloseFile(fd)) {
        const std::string reason = Reason();
        std::fclose(in);
        throw ZthostError(failed + reason);
    }
    std::vector<char> run(1 << 16);
    bool written = true;
    std::string reason;
    for (size_t got; written && (got = std::fread(run.data(), 1, run.size(), in)) > 0;) {
        // If 65536 bytes were read and the descriptor takes 4096, next moves on by 4096 and 61440
        // remain for another write.
        for (const char* next = run.data(); got > 0;) {
            const long some = WriteSome(m_descriptor, next, got);
            if (some < 0 && errno == EINTR) continue;
            if (some <= 0) {
                reason = some == 0 ? std::string("the device took no more") : Reason();
                written = false;
                break;
            }
            next += some;
            got -= static_cast<size_t>(some);
        }
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart, and must be asked
    // before fclose.
    const bool read_whole = std::ferror(in) == 0;
    std::fclose(in);
    if (!read_whole) throw ZthostError(failed + "reading back " + m_temporary + " failed");
    if (!written) throw ZthostError(failed + reason);
    if (!FlushToDevice(m_descriptor)) throw ZthostError(failed + Reason());
    m_committed = true;
    // Removed here because Discard leaves the file alone once m_committed is set.
    RemoveFile(m_temporary.c_str());
    m_temporary.clear();
    if (m_slot >= 0) g_state[m_slot].store(kFree);
    m_slot = -1;
}

}  // namespace zthost
