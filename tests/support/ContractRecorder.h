// Captures contract reports for the lifetime of the recorder, on any thread.
#ifndef TESTS_CONTRACTRECORDER_H
#define TESTS_CONTRACTRECORDER_H

#include <mutex>
#include <string>
#include <vector>

#include "framework/ContractCheck.h"

// Collects contract reports in one static list guarded by one static mutex. Constructing a
// recorder installs Record and keeps the handler it replaced, which the destructor puts back
// before it empties the list. As the list belongs to the class and not to an object, recorders
// alive together would share it.
struct ContractReport {
    std::string expression;
    std::string source;
    int line;
};

class ContractRecorder {
public:
    ContractRecorder() { m_previous = zt::SetContractHandler(&Record); }
    ~ContractRecorder() {
        zt::SetContractHandler(m_previous);
        Reports().clear();
    }
    // A copy would restore the handler and clear the list a second time.
    ContractRecorder(const ContractRecorder&) = delete;
    ContractRecorder& operator=(const ContractRecorder&) = delete;

    std::vector<ContractReport> reports() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return Reports();
    }
    std::vector<std::string> expressions() const {
        std::vector<std::string> out;
        // reports() returns a copy, so the mutex is already free while this loop runs.
        for (const ContractReport& r : reports()) out.push_back(r.expression);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        Reports().clear();
    }

private:
    static void Record(const char* expression, const char* source, int line) {
        std::lock_guard<std::mutex> lock(Mutex());
        Reports().push_back({expression, source, line});
    }
    static std::vector<ContractReport>& Reports() {
        static std::vector<ContractReport> reports;
        return reports;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    zt::ContractHandler m_previous;
};

#endif
