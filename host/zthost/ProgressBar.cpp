/*
 * Draws a text bar with the percentage and an estimate of the time left, rewriting one terminal
 * line by a leading carriage return. Update decides from the clock whether to draw, and m_drawn
 * tells Finish whether there is a line to wipe.
 */
#include "ProgressBar.h"

#if defined(_WIN32)
#include <io.h>
#define ZTHOST_ISATTY(fd) _isatty(fd)
#define ZTHOST_FILENO(f) _fileno(f)
#else
#include <unistd.h>
#define ZTHOST_ISATTY(fd) isatty(fd)
#define ZTHOST_FILENO(f) fileno(f)
#endif

namespace zthost {

// A total of 0 or less disables the bar, which also keeps Update from dividing by zero.
ProgressBar::ProgressBar(std::FILE* stream, int64_t total, bool enabled)
    : m_stream(stream), m_total(total), m_enabled(enabled && total > 0),
      m_start(std::chrono::steady_clock::now()), m_last(m_start) {}

bool ProgressBar::IsTerminal(std::FILE* stream) { return ZTHOST_ISATTY(ZTHOST_FILENO(stream)) != 0; }

void ProgressBar::Update(int64_t done) {
    if (!m_enabled) return;
    const auto now = std::chrono::steady_clock::now();
    // Only renders that take a while get a bar, redrawn ten times a second.
    if (now - m_start < std::chrono::milliseconds(300)) return;
    if (m_drawn && now - m_last < std::chrono::milliseconds(100) && done < m_total) return;
    m_last = now;
    const double fraction = static_cast<double>(done) / static_cast<double>(m_total);
    const int width = 40;
    const int filled = static_cast<int>(fraction * width);
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    // Assumes a steady pace: 2 s spent at fraction 0.25 gives 2 * 0.75 / 0.25 = 6 s left.
    const double left = fraction > 0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
    std::fprintf(m_stream, "\rrendering [%s] %3d%%  %.*f s left ", bar, static_cast<int>(fraction * 100),
                 left < 10 ? 1 : 0, left);
    std::fflush(m_stream);
    m_drawn = true;
}

void ProgressBar::Finish() {
    if (!m_drawn) return;
    // 72 spaces cover the bar's 67 fixed columns and five more for the seconds.
    std::fprintf(m_stream, "\r%72s\r", "");
    std::fflush(m_stream);
    m_drawn = false;
}

}  // namespace zthost
