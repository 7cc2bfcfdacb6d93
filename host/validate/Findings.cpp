/*
 * Gathers the results of a check and joins them with "; " into a single line.
 */
#include "host/validate/Findings.h"

namespace ztvalidate {

void Findings::Fail(const std::string& what) {
    if (m_failures < kKept) m_kept.push_back(what);
    ++m_failures;
}

// Texts stop at kKept but the count does not: 2 failures merged with 3 give 3 texts, a count of 5
// and "(and 2 more)".
void Findings::Merge(const Findings& other) {
    for (const std::string& kept : other.m_kept)
        if (static_cast<int>(m_kept.size()) < kKept) m_kept.push_back(kept);
    m_failures += other.m_failures;
    m_notes.insert(m_notes.end(), other.m_notes.begin(), other.m_notes.end());
    m_warnings.insert(m_warnings.end(), other.m_warnings.begin(), other.m_warnings.end());
}

std::string Findings::Summary() const {
    std::vector<std::string> parts = m_kept;
    // Warnings and notes appear only without failures, warnings first.
    if (ok()) {
        parts = m_warnings;
        parts.insert(parts.end(), m_notes.begin(), m_notes.end());
    }
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += "; ";
        text += part;
    }
    if (m_failures > kKept) text += "; (and " + std::to_string(m_failures - kKept) + " more)";
    return text;
}

}  // namespace ztvalidate
