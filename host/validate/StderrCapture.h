// Collects what the module writes to stderr while a check runs (contract
// reports, for this library), so the validator prints one line per check and
// says how many lines the module wrote. A sanitizer's reports are sent to
// the real stderr meanwhile, so they show even when they end the process.
// What the module writes while a Provoking scope is open (calls the
// validator makes against the rules on purpose) is told apart from the rest:
// a contract report there is the framework's right answer.
#ifndef ZTVALIDATE_STDERRCAPTURE_H
#define ZTVALIDATE_STDERRCAPTURE_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ztvalidate {

class StderrCapture {
public:
    StderrCapture();   // starts capturing, when it can
    ~StderrCapture();  // stops (if Stop was not called)
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    struct Captured {
        std::string text;
        bool provoked;  // written inside a Provoking scope
    };
    // Restores stderr and returns the captured lines.
    std::vector<Captured> Stop();

private:
    friend class Provoking;
    // Where fd 2 stands now, after stdio's buffer; -1 when unknown.
    long long Position() const;

    std::FILE* m_file = nullptr;
    int m_saved = -1;
    std::vector<std::pair<long long, long long>> m_provoked;  // byte ranges
};

// On the thread of a check: from construction to destruction, the module's
// stderr output answers a call made against the rules on purpose. Nests.
class Provoking {
public:
    Provoking();
    ~Provoking();
    Provoking(const Provoking&) = delete;
    Provoking& operator=(const Provoking&) = delete;
};

// A line the framework's contract checks write.
bool IsContractReport(const std::string& line);

}  // namespace ztvalidate

#endif
