/*
 * Forks a child that sets up its descriptors, signals and limits and then becomes the program
 * through execve, while the parent waits and gathers how it ended and what it wrote. The argument
 * and environment arrays are built before the fork, since the child should not allocate memory.
 * Ordinary output passes through two scratch files read after the end; terminal output is drained
 * by a thread meanwhile. The folder listing serves as the trigger for a signal sent in mid-run.
 */
#include "ZthostProgram.h"

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempFiles.h"

extern char** environ;

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".zthost-") != std::string::npos) names.push_back(name);
    }
    return names;
}

ProgramRun RunProgram(const std::vector<std::string>& program, const std::string& scratch_folder,
                      const ProgramConditions& conditions) {
    std::vector<std::string> words = program;
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must stay unchanged until execve has
    // used them.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // The inherited PATH is left out only when a new one follows, so the program sees one entry:
    // path_first "/x" and PATH "/usr/bin" give "PATH=/x:/usr/bin".
    for (char** entry = environ; *entry; ++entry)
        if (conditions.path_first.empty() || std::string(*entry).rfind("PATH=", 0) != 0)
            environment.push_back(*entry);
    if (!conditions.path_first.empty()) {
        const char* path = std::getenv("PATH");
        environment.push_back("PATH=" + conditions.path_first + ":" + (path ? path : "/usr/bin:/bin"));
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    const std::string out_path = std::filesystem::absolute(scratch_folder + "/program-stdout.txt").string();
    const std::string err_path = std::filesystem::absolute(scratch_folder + "/program-stderr.txt").string();

    const bool stdout_closed = conditions.stdout_file == kClosed;
    const std::string stdout_path = conditions.stdout_file.empty() || stdout_closed ? out_path : conditions.stdout_file;
    std::string terminal_path;
    int terminal = -1;
    if (conditions.stderr_terminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return ProgramRun{};
        terminal_path = ::ptsname(terminal);
    }
    // Held open here too until the program ends, so that reading the
    // terminal waits for its output instead of ending before it starts.
    const int terminal_side = terminal >= 0 ? ::open(terminal_path.c_str(), O_RDWR | O_NOCTTY) : -1;

    // Only async-signal-safe calls between fork and exec.
    const pid_t child = ::fork();
    if (child == 0) {
        // Opened before the chdir below, so a relative stdout_file is resolved from the caller's
        // folder.
        const int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = conditions.stderr_terminal ? ::dup(terminal_side)
                                                   : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) ::_exit(127);
        ::dup2(out, 1);
        ::dup2(conditions.stderr_is_stdout ? out : err, 2);
        // The copies on 1 and 2 remain; the test also skips the -1 of an unused terminal.
        for (int fd : {out, err, terminal, terminal_side})
            if (fd > 2) ::close(fd);
        if (stdout_closed) ::close(1);
        // A relative program path is looked up by execve after this, so from conditions.folder.
        if (!conditions.folder.empty() && ::chdir(conditions.folder.c_str()) != 0) ::_exit(127);
        // Signals as a terminal would deliver them, whatever the test runner does.
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::signal(signal_number, SIG_DFL);
        // A blocked signal stays blocked across execve, so default handlers alone would not be
        // enough.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct rlimit no_core {};
        ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT dumps none
        if (conditions.max_file_bytes > 0) {
            // Must follow the loop that restores the defaults. An ignored signal stays ignored
            // across execve, and the write then fails with EFBIG.
            if (!conditions.file_size_signal) ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(conditions.max_file_bytes);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramRun run;
    run.pid = child;
    if (child < 0) return run;
    // What the program writes to the terminal, read as it comes so that it never waits on a full one.
    std::string shown;
    // The thread alone touches shown until it is joined.
    std::thread reader;
    if (terminal >= 0)
        reader = std::thread([terminal, &shown] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
        });
    int status = 0;
    bool ended = false;
    // A matching file already in watch_folder triggers the signal at once; after 60 seconds it is
    // sent even if none appeared.
    if (conditions.signal_when_writing > 0) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < give_up && TemporaryFilesIn(conditions.watch_folder).empty()) {
            // The child is reaped here, so ended prevents a second wait and a signal to a process
            // id that may be reused.
            if (::waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!ended) ::kill(child, conditions.signal_when_writing);
    }
    if (!ended) ::waitpid(child, &status, 0);
    // Status 127 can also mean that the child's setup or execve failed.
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (terminal >= 0) {
        // The last writer has gone: the read ends (EIO).
        ::close(terminal_side);
        // Joined before the descriptor it reads is closed; shown is complete from here on.
        reader.join();
        ::close(terminal);
    }
    // Output sent to a caller's own file is not read back, so out stays empty.
    run.out = conditions.stdout_file.empty() || stdout_closed ? FileBytes(out_path) : std::string();
    run.err = conditions.stderr_terminal ? shown : conditions.stderr_is_stdout ? std::string() : FileBytes(err_path);
    return run;
}

ProgramRun RunZthostProgram(const std::vector<std::string>& args, const std::string& scratch_folder,
                            const ProgramConditions& conditions) {
    std::vector<std::string> argv{ZTHOST_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, scratch_folder, conditions);
}
