// The parent's half of a validation run: starts children, reads their three
// streams on threads of its own, and turns what it hears (or does not hear
// in time) into the report.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "RegularFile.h"
#include "host/validate/ChildProcess.h"
#include "host/validate/Isolation.h"

namespace ztvalidate {
namespace {

using Clock = std::chrono::steady_clock;

// How long a child that reported a crash, or finished, may take to end
// before it is ended.
constexpr int kGraceMilliseconds = 2000;
// How long the parent waits for the marks that end a check's output on the
// module's streams before it goes on without them.
constexpr int kMarkWaitMilliseconds = 2000;
// Lines of the module's own output shown per run; the rest are counted.
constexpr int kModuleLinesShown = 40;

struct Line {
    ChildProcess::Stream stream;
    bool closed;  // the stream ended; text holds nothing
    std::string text;
    int segment = -1;  // a module line: the marks seen on its stream before it
};

// The child's three streams as one queue of lines.
class ChildStreams {
public:
    explicit ChildStreams(ChildProcess& child) : m_child(child) {
        for (int stream = 0; stream < 3; ++stream)
            m_readers[stream] = std::thread([this, stream] { Read(static_cast<ChildProcess::Stream>(stream)); });
    }
    ~ChildStreams() {
        for (std::thread& reader : m_readers) reader.join();
    }
    ChildStreams(const ChildStreams&) = delete;
    ChildStreams& operator=(const ChildStreams&) = delete;

    // The next line, waiting until deadline; false when none came by then.
    bool Next(Line& line, Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ready.wait_until(lock, deadline, [this] { return !m_lines.empty(); })) return false;
        line = std::move(m_lines.front());
        m_lines.pop_front();
        return true;
    }

private:
    void Read(ChildProcess::Stream stream) {
        std::string pending;
        char buffer[4096];
        for (long got; (got = m_child.Read(stream, buffer, sizeof buffer)) > 0;) {
            pending.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string text = pending.substr(0, end);
                if (!text.empty() && text.back() == '\r') text.pop_back();
                Push({stream, false, std::move(text)});
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty()) Push({stream, false, pending});
        Push({stream, true, std::string()});
    }
    void Push(Line line) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(std::move(line));
        }
        m_ready.notify_one();
    }

    ChildProcess& m_child;
    std::thread m_readers[3];
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Line> m_lines;
};

bool StartsWith(const std::string& text, const char* prefix, std::string* rest = nullptr) {
    const std::string head(prefix);
    if (text.compare(0, head.size(), head) != 0) return false;
    if (rest) *rest = text.substr(head.size());
    return true;
}

class Supervisor {
public:
    explicit Supervisor(const ValidationRun& run) : m_run(run) {}

    int Run() {
        size_t next = 0;  // the first check not yet reported
        // A FIFO would block the loader in the child until the time limit,
        // a device or a folder is no library: refused before any child starts.
        const std::string not_regular = zthost::NotRegularFileReason(m_run.path, "the library", "ztvalidate");
        if (!not_regular.empty()) {
            Result(false, "FAIL load: " + not_regular);
            m_refused = true;
        }
        bool go_on = not_regular.empty();
        while (go_on) go_on = RunChild(next);
        if (m_module_lines > kModuleLinesShown)
            Print("ztvalidate: the module wrote " + std::to_string(m_module_lines - kModuleLinesShown) +
                  " more lines to stdout or stderr (not shown)");
        // Output outside any check: a verdict of its own, a warning.
        if (m_lines_before_checks)
            Result(true, "WARN load: the module wrote " + Lines(m_lines_before_checks) +
                             " to stdout or stderr while it was loaded and described, which a host shows nobody");
        if (m_lines_after_checks)
            Result(true, "WARN unload: the module wrote " + Lines(m_lines_after_checks) +
                             " to stdout or stderr after the checks, which a host shows nobody");
        // Warnings are counted apart and leave the exit status alone: the module may mean them.
        // The seed with the verdict, so any run can be repeated from its last line.
        Print("ztvalidate: " + std::to_string(m_passed) + " passed, " + std::to_string(m_failed) + " failed" +
              (m_warned ? ", " + std::to_string(m_warned) + " warned" : std::string()) +
              (m_skipped ? ", " + std::to_string(m_skipped) + " skipped" : std::string()) + " (seed " +
              std::to_string(m_run.seed) + ")");
        if (m_refused) return 2;
        return m_failed ? 1 : 0;
    }

private:
    static void Print(const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    void Result(bool passed, const std::string& line) {
        Print(line);
        (!passed ? m_failed : StartsWith(line, "WARN ") ? m_warned : StartsWith(line, "SKIP ") ? m_skipped : m_passed)++;
    }
    // A check's own verdict: PASS, WARN and SKIP do not fail.
    static bool Passed(const std::string& line) {
        return StartsWith(line, "PASS ") || StartsWith(line, "WARN ") || StartsWith(line, "SKIP ");
    }

    // One child for the checks from next on; false when the run is over.
    bool RunChild(size_t& next) {
        std::vector<std::string> arguments = {kChildOption, ChildProcess::kChannelPlaceholder, m_run.path,
                                              "--seed", std::to_string(m_run.seed)};
        for (size_t i = next; i < m_run.checks.size(); ++i) {
            arguments.push_back("--only");
            arguments.push_back(m_run.checks[i]);
        }
        std::string error;
        ++m_children;
        std::unique_ptr<ChildProcess> child = ChildProcess::Start(arguments, error);
        if (!child) {
            Result(false, "FAIL load: " + error);
            m_refused = true;
            return false;
        }

        const size_t first_check = next;  // the check this child begins with
        std::string step = "load";   // what the child is doing: a step or a check
        bool in_check = false;
        bool have_pending = false;   // a check that ended; printed when the child goes on
        std::string pending_name, pending_line;
        bool done = false, refused = false, hung = false, heard = false;
        std::string crash;           // what the child said of its crash
        std::string hang_detail;     // what the heartbeats said of a hang
        auto flush_pending = [&] {
            if (!have_pending) return;
            pending_line = WithModuleOutput(pending_line, next);
            Result(Passed(pending_line), pending_line);
            have_pending = false;
            ++next;
        };

        const auto limit = std::chrono::seconds(m_run.time_limit_seconds);
        Clock::time_point deadline = Clock::now() + limit;
        {
            ChildStreams streams(*child);
            int open = 3;
            // After a check's end, what the module wrote during it is shown
            // before its verdict: lines that come after a stream's mark, and
            // the report's next lines, wait until both streams have passed
            // their marks (or closed, or a moment has gone by: a module may
            // have closed or redirected its stdout).
            bool awaiting_marks = false;
            bool marked[3] = {true, false, false};
            bool closed[3] = {false, false, false};
            Clock::time_point marks_deadline;
            std::deque<Line> held, ready;
            // Which part of the child's run a module line belongs to: the
            // marks seen on its stream (0: before the checks; k: the child's
            // k-th check).
            int segment[3] = {0, 0, 0};
            // The checks this child has begun: the k-th ends with the marks
            // that take its streams to segment k + 1. Waiting for any mark
            // would take an earlier one still in a pipe for this check's.
            int checks_begun = 0;
            int awaited_segment = 0;
            // A check's module lines read before its begin (the streams and
            // the report come through pipes of their own): shown once it is.
            std::deque<Line> early;
            auto show_early = [&](bool all) {
                std::deque<Line> later;
                for (Line& early_line : early) {
                    if (all || early_line.segment <= checks_begun)
                        ShowModuleLine(early_line, first_check, early_line.segment);
                    else
                        later.push_back(std::move(early_line));
                }
                early.swap(later);
            };
            // The child's heartbeats: process calls made and returned, when.
            struct Progress {
                Clock::time_point at;
                uint64_t entered, returned;
            };
            std::deque<Progress> progress;
            Clock::time_point returned_changed = Clock::now();
            auto time_out = [&] {
                // No word in time: a hang, or a child that will not end.
                if (crash.empty()) {
                    hung = true;
                    hang_detail = HangDetail(progress.empty() ? nullptr : &progress.front(),
                                             progress.empty() ? nullptr : &progress.back(), returned_changed);
                }
                child->Kill();
                deadline = Clock::now() + std::chrono::hours(1);
            };
            auto release = [&] {
                awaiting_marks = false;
                ready.insert(ready.end(), held.begin(), held.end());
                held.clear();
            };
            while (open > 0 || !ready.empty()) {
                Line line;
                if (!ready.empty()) {
                    line = std::move(ready.front());
                    ready.pop_front();
                } else if (!streams.Next(line, awaiting_marks ? std::min(deadline, marks_deadline) : deadline)) {
                    if (awaiting_marks && Clock::now() < deadline) {
                        release();
                        continue;
                    }
                    time_out();
                    continue;
                }
                std::string beat;
                if (line.stream == ChildProcess::kReport && !line.closed && StartsWith(line.text, "progress ", &beat)) {
                    Progress now{Clock::now(), 0, 0};
                    char* end = nullptr;
                    now.entered = std::strtoull(beat.c_str(), &end, 10);
                    now.returned = std::strtoull(end, nullptr, 10);
                    if (progress.empty() || progress.back().returned != now.returned) returned_changed = now.at;
                    progress.push_back(now);
                    // A second of history is enough to say whether calls still return.
                    while (progress.size() > 1 && now.at - progress.front().at > std::chrono::milliseconds(1500))
                        progress.pop_front();
                    if (now.at >= deadline && !hung) time_out();
                    continue;
                }
                if (line.stream != ChildProcess::kReport) {
                    const size_t mark_size = std::strlen(kStreamMark);
                    const bool is_mark = !line.closed && line.text.size() >= mark_size &&
                                         line.text.compare(line.text.size() - mark_size, mark_size, kStreamMark) == 0;
                    if (is_mark) line.text.resize(line.text.size() - mark_size);
                    if (line.segment < 0) line.segment = segment[line.stream];
                    if (line.closed) {
                        --open;
                        closed[line.stream] = true;
                    } else if (!(is_mark && line.text.empty())) {
                        if (awaiting_marks && marked[line.stream])
                            held.push_back(line);
                        else if (line.segment > checks_begun)
                            early.push_back(line);
                        else
                            ShowModuleLine(line, first_check, line.segment);
                    }
                    if (is_mark && line.segment == segment[line.stream]) ++segment[line.stream];
                    if (awaiting_marks && (line.closed || (is_mark && segment[line.stream] >= awaited_segment))) {
                        marked[line.stream] = true;
                        if (marked[ChildProcess::kStdout] && marked[ChildProcess::kStderr]) release();
                    }
                    continue;
                }
                if (awaiting_marks) {
                    held.push_back(std::move(line));
                    continue;
                }
                if (line.closed) {
                    --open;
                    continue;
                }
                heard = true;
                std::string rest;
                if (StartsWith(line.text, "stage ", &rest)) {
                    flush_pending();
                    step = rest;
                    in_check = false;
                    deadline = Clock::now() + limit;
                } else if (StartsWith(line.text, "info ", &rest)) {
                    if (!m_headline_shown) {
                        Print("ztvalidate: " + rest);
                        Print("ztvalidate: seed " + std::to_string(m_run.seed) + " (repeat with --seed " +
                              std::to_string(m_run.seed) + ")");
                        m_headline_shown = true;
                    }
                } else if (StartsWith(line.text, "begin ", &rest)) {
                    ++checks_begun;
                    flush_pending();
                    show_early(false);
                    step = rest;
                    in_check = true;
                    deadline = Clock::now() + limit;
                } else if (StartsWith(line.text, "end ", &rest)) {
                    have_pending = true;
                    pending_name = step;
                    pending_line = rest;
                    in_check = false;
                    deadline = Clock::now() + limit;
                    awaited_segment = checks_begun + 1;
                    for (const ChildProcess::Stream stream : {ChildProcess::kStdout, ChildProcess::kStderr})
                        marked[stream] = closed[stream] || segment[stream] >= awaited_segment;
                    awaiting_marks = !(marked[ChildProcess::kStdout] && marked[ChildProcess::kStderr]);
                    marks_deadline = Clock::now() + std::chrono::milliseconds(kMarkWaitMilliseconds);
                } else if (StartsWith(line.text, "refused ", &rest)) {
                    const size_t space = rest.find(' ');
                    Result(false, "FAIL " + rest.substr(0, space) + ": " + rest.substr(space + 1));
                    refused = true;
                } else if (StartsWith(line.text, "crash ", &rest)) {
                    crash = rest;
                    deadline = Clock::now() + std::chrono::milliseconds(kGraceMilliseconds);
                } else if (line.text == "done") {
                    flush_pending();
                    show_early(true);
                    done = true;
                    // A tool it runs under (valgrind, a leak check) may take a while to end it.
                    deadline = Clock::now() + limit;
                }
            }
            show_early(true);
            // Every stream is closed: the child ended, or closed them and goes on.
            ChildEnd end;
            if (!child->Wait(kGraceMilliseconds, end)) {
                child->Kill();
                child->Wait(kGraceMilliseconds, end);
            }
            if (done) {
                // It ends with status 0 of its own accord; anything else is a
                // finding of what it ran under (e.g. memcheck's errors).
                if (hung)
                    Result(false, "FAIL exit: after the checks, the process did not end within " +
                                      std::to_string(m_run.time_limit_seconds) + " s");
                else if (end.by_signal || end.code != 0)
                    Result(false, "FAIL exit: after the checks, the process ended with " + end.Describe());
                return false;
            }
            if (refused) {
                m_refused = true;
                return false;
            }
            if (!heard && !hung) {
                // Not even the first step was announced: the program itself did not start.
                Result(false, "FAIL load: the validator's child process ended before it began (" + end.Describe() +
                                  ")");
                m_refused = true;
                return false;
            }
            const std::string why = hung ? "no answer after " + std::to_string(m_run.time_limit_seconds) + " s" + hang_detail
                                         : Why(crash, end);
            if (have_pending) {
                // It ended between a check and the next: that check is not over.
                const bool passed = Passed(pending_line);
                Result(false, passed ? "FAIL " + pending_name + ": " + why + ", after the check's work was done"
                                     : pending_line + "; then " + why);
                ++next;
                have_pending = false;
            } else if (in_check) {
                Result(false, "FAIL " + step + ": " + why);
                ++next;
            } else {
                // Before the first check or after the last: nothing more can run.
                Result(false, "FAIL " + step + ": " + why);
                return false;
            }
        }
        return next < m_run.checks.size();
    }

    // What the heartbeats say of a check that ran out of time: oldest and
    // latest of the last second or so, and when the count of returned calls
    // last changed.
    template <class Progress>
    static std::string HangDetail(const Progress* oldest, const Progress* latest, Clock::time_point returned_changed) {
        if (!latest) return "";
        auto seconds = [](Clock::duration d) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(d).count());
            return std::string(text);
        };
        const uint64_t recent = latest->returned - oldest->returned;
        if (recent > 0)
            return ", though process calls were still returning (" + std::to_string(recent) + " in the last " +
                   seconds(latest->at - oldest->at) + " s, " + std::to_string(latest->returned) +
                   " in all): the module is too slow for this check, not hung (see the speed check)";
        const std::string idle = seconds(Clock::now() - returned_changed);
        if (latest->entered > latest->returned)
            return ": inside a process call, none returned for " + idle + " s (" +
                   std::to_string(latest->returned) + " returned before)";
        return ": no process call running and none returned for " + idle +
               " s (the module did not return from another call: make, a dispatcher opcode, an event, close)";
    }

    // A check's verdict with what the module wrote to stdout during it (or
    // to stderr outside the check's own capture): a PASS becomes a WARN, as
    // the documentation says of a module that prints.
    std::string WithModuleOutput(const std::string& line, size_t check) const {
        auto found = m_check_lines.find(check);
        if (found == m_check_lines.end()) return line;
        const std::string note = " [the module wrote " + Lines(found->second) + " to stdout, which a host shows nobody]";
        if (StartsWith(line, "PASS ")) return "WARN " + line.substr(5) + note;
        return line + note;
    }
    static std::string Lines(long n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

    // Why a child ended early, in words.
    static std::string Why(const std::string& crash, const ChildEnd& end) {
        if (!crash.empty()) {
            if (StartsWith(crash, "0x")) {
                ChildEnd reported;
                reported.code = std::strtoul(crash.c_str() + 2, nullptr, 16);
                return "the module crashed (" + reported.Describe() + ")";
            }
            return "the module crashed (" + crash + ")";
        }
        if (end.Crashed()) return "the module crashed (" + end.Describe() + ")";
        return "the module ended the process (" + end.Describe() + ")";
    }

    // Shows a line the module wrote, and counts it for the step it belongs
    // to: segment 0 is before the checks (load, description), segment k the
    // k-th check of the child that began with check first.
    void ShowModuleLine(const Line& line, size_t first, int segment) {
        if (segment == 0) {
            if (m_children == 1) ++m_lines_before_checks;
        } else {
            const size_t check = first + static_cast<size_t>(segment - 1);
            if (check < m_run.checks.size()) ++m_check_lines[check];
            else ++m_lines_after_checks;
        }
        if (++m_module_lines > kModuleLinesShown) return;
        Print(std::string(line.stream == ChildProcess::kStdout ? "module stdout: " : "module stderr: ") + line.text);
    }

    const ValidationRun& m_run;
    int m_passed = 0, m_warned = 0, m_failed = 0, m_skipped = 0;
    int m_children = 0;
    long m_lines_before_checks = 0, m_lines_after_checks = 0;
    std::map<size_t, long> m_check_lines;  // per check: module lines written during it
    int m_module_lines = 0;
    bool m_refused = false;
    bool m_headline_shown = false;
};

}  // namespace

int SuperviseRun(const ValidationRun& run) { return Supervisor(run).Run(); }

}  // namespace ztvalidate
