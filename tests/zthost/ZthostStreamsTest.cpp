// The real zthost binary and the streams and special files around it: paths
// that name its own descriptors (/dev/stdout with stdout and stderr
// redirected to files, a terminal, one file for both), stdout refusing data
// (/dev/full, closed, a full tmpfs) for every command that writes there,
// pipes and FIFOs, numbers that are not decimal, and the sweep of stale
// temporaries while a render runs in another PID namespace.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "AudioFile.h"
#include "TempFiles.h"
#include "ZthostProgram.h"

namespace {

namespace fs = std::filesystem;

const std::string kZthost = fs::absolute(ZTHOST_PROGRAM).string();

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder with a copy of the library and a short render of it.
class ZthostStreams : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(KRAKLE_MODULE_FILE, lib);
        ASSERT_EQ(Zthost({"render", lib, "-o", wav, "--frames", "300"}).exit_status, 0);
    }
    // In the test's folder.
    ProgramRun Zthost(std::vector<std::string> args, ProgramConditions launch = {}) {
        args.insert(args.begin(), kZthost);
        launch.folder = fs::absolute(files.Path("")).string();
        return RunProgram(args, files.Path(""), launch);
    }
    // command run by sh in the test's folder, with $Z the program, $L the library and $W the render.
    ProgramRun Shell(const std::string& command, ProgramConditions launch = {}) {
        launch.folder = fs::absolute(files.Path("")).string();
        return RunProgram({"/bin/sh", "-c", "export Z='" + kZthost + "' L='" + lib + "' W='" + wav + "'; " + command},
                          files.Path(""), launch);
    }

    TempFiles files;
    const std::string lib = fs::absolute(files.Path("lib.ztp")).string();
    const std::string wav = fs::absolute(files.Path("a.wav")).string();
};

TEST_F(ZthostStreams, PathsOfItsOwnDescriptorsAreTheFilesOpenThereAtTheStart) {
    ProgramConditions both_to_one;
    both_to_one.stderr_is_stdout = true;
    ProgramConditions terminal;
    terminal.stderr_terminal = true;
    ProgramConditions closed;
    closed.stdout_file = kClosed;
    struct Case {
        std::vector<std::string> outputs;
        ProgramConditions launch;
        int status;
        std::string stdout_starts;  // the file's first bytes on stdout
        std::string message;        // in stderr
    };
    const Case cases[] = {
        {{"-o", "/dev/stdout"}, {}, 0, "RIFF", "wrote /dev/stdout: 1 channel"},
        {{"-o", "/proc/self/fd/1"}, {}, 0, "RIFF", "wrote /proc/self/fd/1"},
        {{"-o", "/dev/stdout"}, terminal, 0, "RIFF", "wrote /dev/stdout"},
        {{"-o", "/dev/fd/1"}, {}, 0, "RIFF", "wrote /dev/fd/1"},
        {{"-o", "new.wav", "--plot", "/dev/stdout"}, {}, 0, "\x89PNG", "plot: /dev/stdout"},
        {{"-o", "/dev/stdout", "--plot", "/dev/stdout"}, {}, 2, "", "are the same file"},
        {{"-o", "/dev/stderr"}, {}, 2, "", "it names stderr"},
        {{"-o", "/proc/self/fd/2"}, {}, 2, "", "it names stderr"},
        {{"-o", "/dev/stdin"}, {}, 2, "", "it names stdin"},
        {{"-o", "/dev/stdout"}, closed, 2, "", "stdout is closed"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render", lib, "--frames", "200"};
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        const std::set<std::string> before = NamesIn(files.Path(""));
        const ProgramRun run = Zthost(args, c.launch);
        const std::string what = c.outputs[1] + (c.outputs.size() > 2 ? " " + c.outputs[3] : std::string());
        EXPECT_EQ(run.exit_status, c.status) << what << "\n" << run.err;
        EXPECT_EQ(run.out.compare(0, c.stdout_starts.size(), c.stdout_starts), 0) << what;
        EXPECT_TRUE(Has(run.err, c.message)) << what << "\n" << run.err;
        // The report went to stderr, and no file but the one asked for appeared.
        std::set<std::string> expected = before;
        if (c.outputs[1] == "new.wav" && c.status == 0) expected.insert("new.wav");
        EXPECT_EQ(NamesIn(files.Path("")), expected) << what;
        fs::remove(files.Path("new.wav"));
        if (c.stdout_starts == "RIFF") {
            EXPECT_EQ(zthost::ReadAudioFile(files.Write("got.wav", run.out)).frames, 200) << what;
        }
        fs::remove(files.Path("got.wav"));
    }
    // A descriptor the shell opened is written; one closed at the start is no
    // output, though zthost opens files of its own at that number (its copy
    // of stdout, an envelope it reads).
    const ProgramRun three = Shell("\"$Z\" render \"$L\" --frames 200 -o /proc/self/fd/3 3> three.wav");
    EXPECT_EQ(three.exit_status, 0) << three.err;
    EXPECT_EQ(zthost::ReadAudioFile(files.Path("three.wav")).frames, 200);
    const ProgramRun own = Shell("\"$Z\" render \"$L\" --frames 200 --set Gain=\"$W\" -o /dev/fd/3 3<&-");
    EXPECT_EQ(own.exit_status, 2);
    EXPECT_TRUE(Has(own.err, "descriptor 3 is closed (it was when zthost started)")) << own.err;
    // One file for stdout and stderr: the messages would be in the WAV file.
    const ProgramRun mixed = Zthost({"render", lib, "--frames", "200", "-o", "/dev/stdout"}, both_to_one);
    EXPECT_EQ(mixed.exit_status, 2);
    EXPECT_TRUE(Has(FileBytes(files.Path("program-stdout.txt")), "stdout is the same file as stderr"));
}

TEST_F(ZthostStreams, EveryCommandThatWritesToStdoutFailsWhenStdoutRefuses) {
    ProgramConditions full, closed;
    full.stdout_file = "/dev/full";
    closed.stdout_file = kClosed;
    const std::vector<std::vector<std::string>> commands{
        {"info", lib},        {"info", lib, "--json"},        {"stats", wav},
        {"stats", wav, "--json"}, {"diff", wav, wav},          {"render", lib, "-o", "b.wav", "--frames", "100"},
        {"--version"},        {"render", lib, "--frames", "100", "-o", "/dev/stdout"}};
    for (const auto& command : commands)
        for (const auto& [launch, message] : {std::make_pair(full, "failed: No space left on device"),
                                              std::make_pair(closed, "closed")}) {
            const ProgramRun run = Zthost(command, launch);
            EXPECT_EQ(run.exit_status, 2) << command[0] << " " << launch.stdout_file << "\n" << run.err;
            EXPECT_TRUE(Has(run.err, message)) << command[0] << " " << launch.stdout_file << "\n" << run.err;
        }
    // The same through ztvalidate, which shares nothing with zthost but the rule.
    ProgramConditions list_to_full;
    list_to_full.stdout_file = "/dev/full";
    const ProgramRun validate = RunProgram({ZTVALIDATE_PROGRAM, "--list"}, files.Path(""), list_to_full);
    EXPECT_EQ(validate.exit_status, 2) << validate.err;
    EXPECT_TRUE(Has(validate.err, "No space left on device")) << validate.err;
}

// A tmpfs of 64 KiB, mounted in a mount namespace of the test's own so that
// the system sees nothing of it, filled to its last page; stats --json of a
// long file does not fit.
TEST_F(ZthostStreams, AFullFileSystemUnderStdoutIsAnError) {
    ASSERT_EQ(Zthost({"render", lib, "-o", "long.wav", "--frames", "2000"}).exit_status, 0);
    const std::string mount = fs::absolute(files.Path("full")).string();
    fs::create_directories(mount);
    const ProgramRun probe = Shell("unshare -m sh -c 'mount -t tmpfs -o size=64k none " + mount + "' 2>&1");
    if (probe.exit_status != 0) GTEST_SKIP() << "no tmpfs can be mounted here (unshare -m, mount): " << probe.out;
    const ProgramRun run = Shell("unshare -m sh -c 'mount -t tmpfs -o size=64k none " + mount + " && dd if=/dev/zero of=" +
                                 mount + "/fill bs=4k count=15 2>/dev/null; \"$Z\" stats long.wav --json --bins 5000 > " +
                                 mount + "/out.json; echo \"status $?\"'");
    EXPECT_TRUE(Has(run.out, "status 2")) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, "writing to stdout failed: No space left on device")) << run.err;
}

TEST_F(ZthostStreams, PipesAreReadWholeAndFifosAndDevicesRefusedBeforeAnythingWaits) {
    ASSERT_EQ(::mkfifo(files.Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(Zthost({"render", lib, "-o", "env.wav", "--frames", "300", "--set", "Gain=5"}).exit_status, 0);
    ASSERT_EQ(Zthost({"render", lib, "-o", "from-file.wav", "--frames", "300", "--set", "Gain=env.wav"}).exit_status, 0);
    struct Case {
        std::string command;
        int status;
        std::string message;
    };
    // Each bounded by timeout: one that waits fails with 124.
    const Case cases[] = {
        {"cat env.wav | \"$Z\" render \"$L\" -o b.wav --frames 300 --set Gain=/dev/stdin", 0, "Gain = /dev/stdin"},
        {"printf '0,1\\n0.001,5\\n' | \"$Z\" render \"$L\" -o c.wav --frames 300 --set Gain=/dev/stdin", 0, ""},
        {"printf 'seconds,value\\n0,x\\n' | \"$Z\" render \"$L\" -o c.wav --set Gain=/dev/stdin", 2,
         "/dev/stdin:2: expected a row 'seconds,value', got '0,x'"},
        {"\"$Z\" render \"$L\" -o d.wav --set Gain=/dev/zero", 2, "/dev/zero: is a character device"},
        {"\"$Z\" info fifo", 2, "fifo: the module library must be a regular file; this is a FIFO"},
        {"\"$Z\" info fifo --json", 2, "this is a FIFO"},
        {"\"$Z\" stats fifo", 2, "fifo: an audio file must be a regular file; this is a FIFO"},
        {"\"$Z\" diff \"$W\" fifo", 2, "this is a FIFO"},
        {"\"$Z\" render fifo -o e.wav", 2, "this is a FIFO"},
        {"\"$Z\" render \"$L\" -o fifo", 2, "no regular file"},
        {"\"$Z\" render \"$L\" -o e.wav --plot fifo", 2, "no regular file"},
        {"\"$Z\" stats /dev/stdin < /dev/null", 2, "this is a character device"},
        {"\"$Z\" stats . ", 2, "this is a folder"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Shell("timeout 60 sh -c '" + std::string("exec 2>&1; ") + [&] {
            std::string quoted;
            for (char ch : c.command) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            return quoted;
        }() + "'");
        EXPECT_EQ(run.exit_status, c.status) << c.command << "\n" << run.out;
        EXPECT_TRUE(Has(run.out, c.message)) << c.command << "\n" << run.out;
    }
    // The envelope from the pipe is the envelope from the file.
    EXPECT_EQ(zthost::ReadAudioFile(files.Path("b.wav")).samples, zthost::ReadAudioFile(files.Path("from-file.wav")).samples);
    EXPECT_FALSE(fs::exists(files.Path("d.wav")));
    EXPECT_FALSE(fs::exists(files.Path("e.wav")));
}

TEST_F(ZthostStreams, NumbersAreDecimalOnly) {
    files.Write("hex.csv", "0,1\n0x1p-1,2\n");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--seconds", "0x10"}, "--seconds: '0x10' is hexadecimal; zthost reads numbers in decimal only"},
        {{"--frames", "0x10"}, "--frames: '0x10' is hexadecimal"},
        {{"--rate", "0X10"}, "--rate: '0X10' is hexadecimal"},
        {{"--set", "Gain=0x10"}, "'0x10' is hexadecimal"},
        {{"--set", "Gain=-0x1:1"}, "(numbers are decimal; -0x1 is hexadecimal)"},
        {{"--set", "Gain=hex.csv"}, "hex.csv:2: expected a row 'seconds,value', got '0x1p-1,2' (numbers are decimal; 0x1p-1 is hexadecimal)"},
    };
    for (const auto& [options, message] : cases) {
        std::vector<std::string> args{"render", lib, "-o", "hex.wav"};
        args.insert(args.end(), options.begin(), options.end());
        const ProgramRun run = Zthost(args);
        EXPECT_EQ(run.exit_status, 2) << options[0] << " " << options[1];
        EXPECT_TRUE(Has(run.err, message)) << run.err;
        EXPECT_FALSE(fs::exists(files.Path("hex.wav")));
    }
    const ProgramRun stats = Zthost({"stats", wav, "--bins", "0x10"});
    EXPECT_EQ(stats.exit_status, 2);
    EXPECT_TRUE(Has(stats.err, "hexadecimal")) << stats.err;
}

// A process id that no process here has, below the system's largest.
long FreeProcessId() {
    long most = 32768;
    std::ifstream("/proc/sys/kernel/pid_max") >> most;
    for (long pid = std::min(most - 10, 77777L); pid > 1000; --pid)
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return pid;
    return 0;
}

// A render in another PID namespace (a container sharing the folder) whose
// process id is no process here: a sweep by a render here during it must
// leave its temporary file alone, and it completes.
TEST_F(ZthostStreams, TheSweepLeavesARenderInAnotherPidNamespaceAlone) {
    const ProgramRun probe = Shell("unshare -p -f --mount-proc true 2>&1");
    if (probe.exit_status != 0) GTEST_SKIP() << "no PID namespace can be made here (unshare -p): " << probe.out;
    const long pid = FreeProcessId();
    ASSERT_GT(pid, 0);
    const std::string folder = fs::absolute(files.Path("shared")).string();
    fs::create_directories(folder);
    // The render forked right after the namespace's last id is set: it gets pid.
    const std::string inner = "echo " + std::to_string(pid - 1) + " > /proc/sys/kernel/ns_last_pid; \"$Z\" render \"$L\" -o " +
                              folder + "/first.wav --frames 6000000 --block 4 & wait $!";
    const pid_t runner = ::fork();
    if (runner == 0) {
        const std::string command = "export Z='" + kZthost + "' L='" + lib + "'; exec unshare -p -f --mount-proc sh -c '" +
                                    inner + "' > /dev/null 2> " + files.Path("inner-stderr.txt");
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string temporary = folder + "/.zthost-" + std::to_string(pid) + "-0.tmp";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(temporary) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(fs::exists(temporary)) << "names: " << TemporaryFilesIn(folder).size();
    // Data has been written under the lock: the file is no longer empty.
    while (fs::file_size(temporary) == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const ProgramRun sweep = Zthost({"render", lib, "-o", folder + "/second.wav", "--frames", "100"});
    EXPECT_EQ(sweep.exit_status, 0) << sweep.err;
    EXPECT_FALSE(Has(sweep.err, "removed")) << sweep.err;
    EXPECT_TRUE(fs::exists(temporary));
    int status = 0;
    ::waitpid(runner, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << FileBytes(files.Path("inner-stderr.txt"));
    EXPECT_EQ(zthost::ReadAudioFile(folder + "/first.wav").frames, 6000000);
    EXPECT_EQ(TemporaryFilesIn(folder), std::vector<std::string>{});
}

}  // namespace
