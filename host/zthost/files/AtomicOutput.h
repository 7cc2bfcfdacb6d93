// An output file written whole or not at all. The data goes to a temporary
// file in the destination's folder (".zthost-<pid>-<n>.tmp", created
// exclusively; short, so that every name the folder takes still fits beside
// it) and is renamed onto the destination by Commit. Until then an existing
// file of that name stays exactly as it was. The temporary file is removed by
// the destructor when Commit did not happen (an error), and by a handler of
// SIGINT, SIGTERM, SIGHUP and SIGQUIT, which then lets the signal end the
// process as it would have. SIGXFSZ is ignored from the first output on, so
// that a file size limit (ulimit -f) fails the write with an error that is
// reported, instead of killing the process.
//
// The destination is treated as cp treats it: a symbolic link is written at
// the end of its chain of links (a dangling one too; a loop is refused); an
// existing file that the user may not write is refused; a replaced file keeps
// its owner, group and mode.
//
// A destination that names a descriptor (/dev/stdout, /proc/self/fd/N; see
// sys::DescriptorNamed) is the file open there when the process started: the
// data goes to a temporary file in the system's temporary folder and is
// written to the descriptor by Commit, after everything else succeeded. Such
// a destination is refused when it is stdin or stderr, closed, a terminal, or
// stdout open on the same file as stderr (the data would be mixed with
// messages).
//
// The temporary file is locked while it is written (sys::CreateLocked), so
// that the sweep of stale temporaries leaves alone every file whose writer
// may still run, in whatever process namespace or on whatever machine.
#ifndef ZTHOST_ATOMICOUTPUT_H
#define ZTHOST_ATOMICOUTPUT_H

#include <cstddef>
#include <string>
#include <vector>

namespace zthost {

class AtomicOutput {
public:
    // Creates the temporary file; ZthostError naming destination and the
    // reason when it cannot be created, or when destination exists and is no
    // regular file, is write-protected, or its owner cannot be kept. what
    // names the file in messages ("output", "plot").
    AtomicOutput(const std::string& destination, const std::string& what);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // The open temporary file, for writing.
    int fd() const { return m_fd; }
    // Writes all of data to it; false when the device refuses (errno says why).
    bool WriteAll(const void* data, size_t bytes);
    const std::string& temporary_path() const { return m_temporary; }
    const std::string& destination() const { return m_destination; }

    // Flushes the data to the device, closes the file and renames it onto
    // the destination; ZthostError when any step fails (nothing renamed).
    void Commit();

    // Removes every temporary file still in progress, from any thread, also
    // from an exit handler or a signal handler (async-signal-safe: no
    // allocation, no lock); for a process that is ending by other means than
    // an error (a signal, a module that calls exit during a render).
    static void AbandonAll() noexcept;

private:
    // Closes and removes the temporary file unless committed, and frees its slot.
    void Discard() noexcept;
    // Commit for a descriptor: the temporary file's bytes written to it.
    void CopyToDescriptor(const std::string& failed);

    std::string m_destination;  // as given, for messages
    std::string m_target;       // the file replaced: the destination, or where its links lead
    std::string m_what;
    std::string m_temporary;
    int m_fd = -1;
    int m_descriptor = -1;  // where Commit writes the data; -1: renamed onto m_target
    int m_slot = -1;  // in the table of temporary files in progress
    bool m_committed = false;
};

// Removes the temporary files of zthost's naming in the folder that
// destination is written in whose writer provably ended (a render killed
// outright, or one that crashed): nobody holds the file's lock, the file
// holds data (written only under the lock) or has not changed for a minute,
// and no process of its id runs here; one line for each, saying what was
// removed, or what could not be. For a destination that names a descriptor,
// the system's temporary folder, where such data waits.
std::vector<std::string> RemoveStaleTemporaries(const std::string& destination);

// True when destination names the process's original stdout.
bool NamesStandardOutput(const std::string& destination);

}  // namespace zthost

#endif
