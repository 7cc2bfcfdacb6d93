// What one check found wrong, and what it has to say besides. Keeps the first
// few failures word for word and counts the rest, so a module that fails on
// every sample still gives a readable line.
#ifndef ZTVALIDATE_FINDINGS_H
#define ZTVALIDATE_FINDINGS_H

#include <string>
#include <vector>

namespace ztvalidate {

class Findings {
public:
    void Fail(const std::string& what);
    void Note(const std::string& what) { m_notes.push_back(what); }
    // Something the module may intend but a host's user would not expect: the
    // check still passes, and its line says WARN.
    void Warn(const std::string& what) { m_warnings.push_back(what); }
    // The check could not measure what it is about here: its line says SKIP,
    // with why, and it neither passes nor fails.
    void Skip(const std::string& why) {
        m_skipped = true;
        Note(why);
    }
    bool skipped() const { return m_skipped; }
    // Takes over another collector's failures and notes (e.g. one per thread).
    void Merge(const Findings& other);

    bool ok() const { return m_failures == 0; }
    int failures() const { return m_failures; }
    int warnings() const { return static_cast<int>(m_warnings.size()); }
    // The kept failures, then "(and N more)"; without a failure the warnings,
    // then the notes.
    std::string Summary() const;

private:
    static constexpr int kKept = 3;
    int m_failures = 0;
    std::vector<std::string> m_kept;
    std::vector<std::string> m_notes;
    std::vector<std::string> m_warnings;
    bool m_skipped = false;
};

}  // namespace ztvalidate

#endif
