// Runs the real zthost binary (or a shell) in a process of its own, for what
// only a process shows: exit statuses, signals, a device that refuses data,
// and the files a run leaves behind.
#ifndef KRAKLE_TESTS_ZTHOST_ZTHOSTPROGRAM_H
#define KRAKLE_TESTS_ZTHOST_ZTHOSTPROGRAM_H

#include <string>
#include <vector>

struct ProgramRun {
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;        // the signal that ended it, or 0
    std::string out;
    std::string err;
    long pid = 0;  // the process it ran as
};

struct ProgramConditions {
    // > 0: no file may grow past this. A write past it fails with an error
    // (a device that fills up), unless file_size_signal is set, when the
    // limit's signal ends the program as it does under a shell's ulimit.
    long long max_file_bytes = 0;
    bool file_size_signal = false;
    // > 0: this signal is sent once a zthost temporary file appears in
    // watch_folder (the render is then under way).
    int signal_when_writing = 0;
    std::string watch_folder;
    std::string folder;      // the working folder, or "" for this one
    // Instead of the scratch file: a file stdout is opened on ("/dev/full"),
    // or kClosed for a stdout that is closed when the program starts.
    std::string stdout_file;
    bool stderr_is_stdout = false;  // 2>&1
    bool stderr_terminal = false;   // stderr a terminal (a pseudo-terminal; what it shows goes to err)
    std::string path_first;  // a folder put first in PATH, or ""
};

constexpr const char* kClosed = "(closed)";

// Runs argv (argv[0] is the program's path) with every signal at its
// default, as a shell started from a terminal has them; stdout and stderr go
// through files in scratch_folder.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& scratch_folder,
                      const ProgramConditions& conditions = {});

// Runs zthost with args (without the program name).
ProgramRun RunZthostProgram(const std::vector<std::string>& args, const std::string& scratch_folder,
                            const ProgramConditions& conditions = {});

// The names of zthost's temporary files in folder.
std::vector<std::string> TemporaryFilesIn(const std::string& folder);

#endif
