// This program started again as a child process, its stdout, its stderr and
// a report channel each piped back to the parent, which reads them on
// threads of its own and can end the child at any time. ztvalidate runs the
// module under test in such a child, so nothing the module does (exit, hang,
// crash, print) can end or silence the validator itself.
#ifndef ZTVALIDATE_CHILDPROCESS_H
#define ZTVALIDATE_CHILDPROCESS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ztvalidate {

// How a child ended.
struct ChildEnd {
    bool by_signal = false;  // POSIX: killed by signal `code`
    unsigned long code = 0;  // exit status, signal number or (Windows) exception code
    // "exit status 0", "SIGSEGV", "exception 0xC0000005 (access violation)".
    std::string Describe() const;
    // Ended by a signal, or (Windows) with an exception code for status.
    bool Crashed() const;
};

class ChildProcess {
public:
    enum Stream { kReport = 0, kStdout = 1, kStderr = 2 };

    // Starts this program with arguments; an argument equal to
    // kChannelPlaceholder is replaced by the token the child gives
    // ReportChannel::Open. Null with a reason when it cannot be started.
    static std::unique_ptr<ChildProcess> Start(std::vector<std::string> arguments, std::string& error);
    static constexpr const char* kChannelPlaceholder = "{channel}";

    ~ChildProcess();  // ends the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Blocking read of one stream; 0 or less once the child's end is closed.
    // Safe to call from one thread per stream.
    long Read(Stream stream, char* buffer, unsigned long size);
    // Ends the child at once (idempotent).
    void Kill();
    // Waits up to milliseconds for the child to end; true with end filled.
    bool Wait(int milliseconds, ChildEnd& end);

private:
    ChildProcess() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Ends the module's output of one check on stdout and stderr, each stream
// being read apart from the report.
constexpr const char* kStreamMark = "\x1eztvalidate: end of a check\x1e";

// The child's side of the report channel: whole lines to the parent.
class ReportChannel {
public:
    // The token the parent passed; false when it names no open channel.
    bool Open(const std::string& token);
    // Writes line and a newline in one call; false when the parent is gone.
    bool Send(const std::string& line) const;
    // The same, from a crash handler: no allocation, no locks.
    void SendRaw(const char* text, unsigned long size) const;
    // Flushes stdio and writes kStreamMark to stdout and stderr: what the
    // module wrote before it reaches the parent before the mark.
    static void MarkStreams();

private:
    intptr_t m_handle = -1;
};

}  // namespace ztvalidate

#endif
