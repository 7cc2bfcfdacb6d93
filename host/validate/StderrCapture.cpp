/*
 * Points descriptor 2 at a temporary file, then restores it and reads the file back as lines. The
 * constructor publishes the capture in g_capture. The outermost Provoking scope asks it for the
 * file offset on entry and exit and stores the pair in m_provoked, against which Stop compares
 * where each line starts. The globals have no lock, so captures and scopes must not overlap across
 * threads.
 */
#include "host/validate/StderrCapture.h"

#if defined(_WIN32)
#include <io.h>
#define ZT_DUP _dup
#define ZT_DUP2 _dup2
#define ZT_CLOSE _close
#define ZT_FILENO _fileno
#define ZT_TELL(fd) _lseeki64(fd, 0, SEEK_CUR)
#else
#include <unistd.h>
#define ZT_DUP dup
#define ZT_DUP2 dup2
#define ZT_CLOSE close
#define ZT_FILENO fileno
#define ZT_TELL(fd) lseek(fd, 0, SEEK_CUR)
#endif

#if ZTVALIDATE_SANITIZED
#include <cstdint>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ztvalidate {
namespace {

// The capture of the check that runs now (one at a time), and how deep the
// Provoking scopes are.
StderrCapture* g_capture = nullptr;
int g_provoking = 0;
long long g_provoked_from = -1;

}  // namespace

bool IsContractReport(const std::string& line) { return line.find("contract check failed: ") != std::string::npos; }

long long StderrCapture::Position() const {
    std::fflush(stderr);
    return m_file ? static_cast<long long>(ZT_TELL(2)) : -1;
}

Provoking::Provoking() {
    // Nested scopes only count; the outermost one sets the range.
    if (g_provoking++ == 0 && g_capture) g_provoked_from = g_capture->Position();
}

Provoking::~Provoking() {
    if (--g_provoking != 0 || !g_capture || g_provoked_from < 0) return;
    const long long to = g_capture->Position();
    auto& ranges = g_capture->m_provoked;
    if (to <= g_provoked_from) return;
    // Scopes with no output between them share a range: 10-25 followed by 25-40 becomes 10-40.
    if (!ranges.empty() && ranges.back().second == g_provoked_from)
        ranges.back().second = to;
    else
        ranges.emplace_back(g_provoked_from, to);
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    m_file = std::tmpfile();
    if (!m_file) return;
    m_saved = ZT_DUP(2);
    // On failure m_file goes back to null, which Position and Stop read as no capture.
    if (m_saved < 0 || ZT_DUP2(ZT_FILENO(m_file), 2) < 0) {
        if (m_saved >= 0) ZT_CLOSE(m_saved);
        m_saved = -1;
        std::fclose(m_file);
        m_file = nullptr;
        return;
    }
#if ZTVALIDATE_SANITIZED
    // A sanitizer's report goes to the terminal, even when it ends the process.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(m_saved)));
#endif
    g_capture = this;
}

StderrCapture::~StderrCapture() { Stop(); }

std::vector<StderrCapture::Captured> StderrCapture::Stop() {
    std::vector<Captured> lines;
    if (!m_file) return lines;
    // Flushed while descriptor 2 is still the file, or buffered text would reach the real stderr.
    std::fflush(stderr);
    if (g_capture == this) g_capture = nullptr;
    ZT_DUP2(m_saved, 2);
#if ZTVALIDATE_SANITIZED
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
#endif
    ZT_CLOSE(m_saved);
    std::rewind(m_file);
    std::string line;
    long long offset = 0, line_start = 0;
    std::size_t range = 0;
    // A line counts by its first byte, and a range excludes its end: with 10-25, a line starting
    // at 10 is provoked, one at 25 is not. Ranges ascend, so one index moves forward through them.
    auto finish = [&] {
        while (range < m_provoked.size() && m_provoked[range].second <= line_start) ++range;
        const bool provoked = range < m_provoked.size() && m_provoked[range].first <= line_start;
        lines.push_back({line, provoked});
        line.clear();
    };
    // The offset also counts dropped '\r' bytes, to stay in step with the ranges.
    for (int c; (c = std::fgetc(m_file)) != EOF; ++offset) {
        if (c == '\n') {
            finish();
            line_start = offset + 1;
        } else if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    // Keeps a last line that has no newline.
    if (!line.empty()) finish();
    std::fclose(m_file);
    m_file = nullptr;
    return lines;
}

}  // namespace ztvalidate
