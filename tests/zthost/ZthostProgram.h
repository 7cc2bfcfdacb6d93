// Runs the real zthost binary in a process of its own, for what only a
// process shows: exit statuses, signals, a device that refuses data, and the
// files a run leaves behind.
#ifndef KRAKLE_TESTS_ZTHOST_ZTHOSTPROGRAM_H
#define KRAKLE_TESTS_ZTHOST_ZTHOSTPROGRAM_H

#include <string>
#include <vector>

struct ProgramRun {
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;        // the signal that ended it, or 0
    std::string out;
    std::string err;
};

struct ProgramConditions {
    long long max_file_bytes = 0;  // > 0: no file may grow past this (a device that fills up)
    // > 0: this signal is sent once a zthost temporary file appears in
    // watch_folder (the render is then under way).
    int signal_when_writing = 0;
    std::string watch_folder;
};

// Runs zthost with args (without the program name); stdout and stderr go
// through files in scratch_folder.
ProgramRun RunZthostProgram(const std::vector<std::string>& args, const std::string& scratch_folder,
                            const ProgramConditions& conditions = {});

// The names of zthost's temporary files in folder.
std::vector<std::string> TemporaryFilesIn(const std::string& folder);

#endif
