// An output file written whole or not at all. The data goes to a temporary
// file beside the destination (same folder, a unique hidden name, created
// exclusively) and is renamed onto the destination by Commit. Until then an
// existing file of that name stays exactly as it was; the temporary file is
// removed by the destructor when Commit did not happen (an error), and by a
// SIGINT or SIGTERM handler that then lets the signal end the process.
// A destination that is a symbolic link is written at the link's target.
#ifndef ZTHOST_ATOMICOUTPUT_H
#define ZTHOST_ATOMICOUTPUT_H

#include <cstddef>
#include <string>

namespace zthost {

class AtomicOutput {
public:
    // Creates the temporary file; ZthostError naming destination and the
    // reason when it cannot be created, or when destination exists and is no
    // regular file. what names the file in messages ("output", "plot").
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
    // from an exit handler or a signal handler (no allocation, no lock).
    static void AbandonAll();

private:
    std::string m_destination;  // as given, for messages
    std::string m_target;       // the file replaced: the destination, or a link's target
    std::string m_what;
    std::string m_temporary;
    int m_fd = -1;
    int m_slot = -1;  // in the table the signal handler cleans up
    bool m_committed = false;
};

}  // namespace zthost

#endif
