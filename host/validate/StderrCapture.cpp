/*
 * Points descriptor 2 at a temporary file and keeps a duplicate of the old one, so writes that
 * bypass stdio are caught too; stopping puts the duplicate back and splits the file into lines. A
 * null m_file means no capture is active, after a failed start as after the first Stop.
 */
#include "host/validate/StderrCapture.h"

#if defined(_WIN32)
#include <io.h>
#define ZT_DUP _dup
#define ZT_DUP2 _dup2
#define ZT_CLOSE _close
#define ZT_FILENO _fileno
#else
#include <unistd.h>
#define ZT_DUP dup
#define ZT_DUP2 dup2
#define ZT_CLOSE close
#define ZT_FILENO fileno
#endif

#if ZTVALIDATE_SANITIZED
#include <cstdint>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ztvalidate {

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    m_file = std::tmpfile();
    if (!m_file) return;
    m_saved = ZT_DUP(2);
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
}

StderrCapture::~StderrCapture() { Stop(); }

std::vector<std::string> StderrCapture::Stop() {
    std::vector<std::string> lines;
    if (!m_file) return lines;
    // Text still buffered must go out while descriptor 2 leads to the file, or it would reach the
    // real stderr.
    std::fflush(stderr);
    ZT_DUP2(m_saved, 2);
#if ZTVALIDATE_SANITIZED
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
#endif
    ZT_CLOSE(m_saved);
    std::rewind(m_file);
    std::string line;
    for (int c; (c = std::fgetc(m_file)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    // A last line without a newline counts too: "a\nb" gives two lines, "a\n" one.
    if (!line.empty()) lines.push_back(line);
    std::fclose(m_file);
    m_file = nullptr;
    return lines;
}

}  // namespace ztvalidate
