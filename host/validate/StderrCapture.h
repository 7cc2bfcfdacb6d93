// Collects what the module writes to stderr while a check runs (contract
// reports, for this library), so the validator prints one line per check and
// says how many lines the module wrote. A sanitizer's reports are sent to
// the real stderr meanwhile, so they show even when they end the process.
#ifndef ZTVALIDATE_STDERRCAPTURE_H
#define ZTVALIDATE_STDERRCAPTURE_H

#include <cstdio>
#include <string>
#include <vector>

namespace ztvalidate {

class StderrCapture {
public:
    StderrCapture();   // starts capturing, when it can
    ~StderrCapture();  // stops (if Stop was not called)
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Restores stderr and returns the captured lines.
    std::vector<std::string> Stop();

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

}  // namespace ztvalidate

#endif
