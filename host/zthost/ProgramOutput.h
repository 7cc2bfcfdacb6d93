// zthost's own stdout, kept apart from the module's. While zthost runs, file
// descriptor 1 points at stderr, so whatever a module prints cannot mix into
// a report or a JSON document; zthost writes through a private copy of the
// original stdout instead (OriginalDescriptors.h says where it is, for the
// paths that name it). Every write to it is checked, up to its close: a full
// device, a closed stdout or an error on closing is an error of the run. A
// standard descriptor closed at the start is filled with /dev/null, so that
// no file opened later takes its number and receives what is written there.
// And a module that ends the process (exit) while
// zthost runs it leaves no temporary file and no exit status 0: an exit
// handler removes the temporaries and ends the process with status 2 and a
// message.
#ifndef ZTHOST_PROGRAMOUTPUT_H
#define ZTHOST_PROGRAMOUTPUT_H

#include <ostream>
#include <streambuf>

namespace zthost {

class ProgramOutput {
public:
    // Moves stdout aside and installs the exit handler; when stdout cannot be
    // kept apart (no descriptor left), stream() is std::cout.
    ProgramOutput();
    // Flushes, and puts stdout back.
    ~ProgramOutput();
    ProgramOutput(const ProgramOutput&) = delete;
    ProgramOutput& operator=(const ProgramOutput&) = delete;

    std::ostream& stream() { return m_own != -1 ? m_stream : *m_fallback; }
    // zthost is done: an exit from here on is its own. Flushes and closes
    // stdout; "" when everything written reached it, else why not (e.g.
    // "writing to stdout failed: No space left on device").
    std::string Finished();

private:
    class Buffer : public std::streambuf {
    public:
        int fd = -1;
        int error = 0;  // errno of the first write that failed; later writes fail too

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* data, std::streamsize size) override;
        int sync() override;

    private:
        bool Write(const char* data, std::streamsize size);
        char m_pending[4096];
        std::streamsize m_used = 0;
    };

    int m_own = -1;         // the original stdout; -1 none (std::cout), -2 it was closed
    bool m_closed = false;  // stdout was closed at the start
    Buffer m_buffer;
    std::ostream m_stream{&m_buffer};
    std::ostream* m_fallback;
};

}  // namespace zthost

#endif
