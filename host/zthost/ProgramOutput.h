// zthost's own stdout, kept apart from the module's. While zthost runs, file
// descriptor 1 points at stderr, so whatever a module prints cannot mix into
// a report or a JSON document; zthost writes through a private copy of the
// original stdout instead. And a module that ends the process (exit) while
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
    // kept apart, stream() is std::cout.
    ProgramOutput();
    // Flushes, and puts stdout back.
    ~ProgramOutput();
    ProgramOutput(const ProgramOutput&) = delete;
    ProgramOutput& operator=(const ProgramOutput&) = delete;

    std::ostream& stream() { return m_own >= 0 ? m_stream : *m_fallback; }
    // zthost is done: an exit from here on is its own.
    void Finished();

private:
    class Buffer : public std::streambuf {
    public:
        int fd = -1;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* data, std::streamsize size) override;
        int sync() override;

    private:
        bool Write(const char* data, std::streamsize size);
        char m_pending[4096];
        std::streamsize m_used = 0;
    };

    int m_own = -1;
    Buffer m_buffer;
    std::ostream m_stream{&m_buffer};
    std::ostream* m_fallback;
};

}  // namespace zthost

#endif
