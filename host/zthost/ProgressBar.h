// A one-line progress bar on stderr while a long render runs; silent when
// stderr is no terminal, and for renders that finish within a moment.
#ifndef ZTHOST_PROGRESSBAR_H
#define ZTHOST_PROGRESSBAR_H

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace zthost {

class ProgressBar {
public:
    // enabled false: never draws (e.g. output not to a terminal).
    ProgressBar(std::FILE* stream, int64_t total, bool enabled);
    ~ProgressBar() { Finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(int64_t done);
    // Clears the bar's line, if one was drawn.
    void Finish();

    // True when stream is a terminal.
    static bool IsTerminal(std::FILE* stream);

private:
    std::FILE* m_stream;
    int64_t m_total;
    bool m_enabled;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};

}  // namespace zthost

#endif
