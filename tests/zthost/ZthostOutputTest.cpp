// Where and how the real zthost binary writes, run from a shell as users run
// it: the repeat command in a WAV's comment pasted back into sh; renders
// ended by the signals a terminal or a shell sends, by kill -9 and by a file
// size limit; outputs that are write-protected, owned by another user,
// symbolic links (dangling, looping) or of the longest names a folder takes.
// Nothing is left behind but the files asked for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "AudioFile.h"
#include "TempFiles.h"
#include "ZthostProgram.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct Launch {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string folder;             // the working folder, or "" for this one
    std::string path_first;         // a folder put first in PATH, or ""
    // > 0: sent once a zthost temporary file appears in watch_folder.
    int signal_when_writing = 0;
    std::string watch_folder;
};

struct Ended {
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;
    std::string out, err;
    pid_t pid = 0;
};

// Runs a program with every signal at its default, as a shell started from a
// terminal has them; stdout and stderr through files in scratch.
Ended RunProcess(const Launch& launch, const std::string& scratch) {
    std::vector<std::string> words = launch.argv;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (launch.path_first.empty() || std::string(*entry).rfind("PATH=", 0) != 0) environment.push_back(*entry);
    if (!launch.path_first.empty()) {
        const char* path = std::getenv("PATH");
        environment.push_back("PATH=" + launch.path_first + ":" + (path ? path : "/usr/bin:/bin"));
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    const std::string out_path = fs::absolute(scratch + "/run-stdout.txt").string();
    const std::string err_path = fs::absolute(scratch + "/run-stderr.txt").string();

    // Only async-signal-safe calls between fork and exec.
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) ::_exit(127);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0) ::_exit(127);
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::signal(signal_number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct rlimit no_core {};
        ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT dumps none
        // A bound on a long render that a signal should have stopped.
        struct rlimit bounded {};
        bounded.rlim_cur = bounded.rlim_max = 64 << 20;
        ::setrlimit(RLIMIT_FSIZE, &bounded);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    Ended ended;
    ended.pid = child;
    if (child < 0) return ended;
    int status = 0;
    bool done = false;
    if (launch.signal_when_writing > 0) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up && TemporaryFilesIn(launch.watch_folder).empty()) {
            if (::waitpid(child, &status, WNOHANG) == child) {
                done = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!done) ::kill(child, launch.signal_when_writing);
    }
    if (!done) ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) ended.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    ended.out = Bytes(out_path);
    ended.err = Bytes(err_path);
    return ended;
}

const std::string kZthost = fs::absolute(ZTHOST_PROGRAM).string();

// A folder for outputs ("out/", alone in it) beside the captured output of
// the runs, and a copy of the library.
class ZthostOutput : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(out);
        fs::copy_file(KRAKLE_MODULE_FILE, lib);
    }

    Ended Zthost(std::vector<std::string> args, Launch launch = {}) {
        args.insert(args.begin(), kZthost);
        launch.argv = args;
        return RunProcess(launch, files.Path(""));
    }
    Ended Shell(const std::string& command, Launch launch = {}) {
        launch.argv = {"/bin/sh", "-c", command};
        return RunProcess(launch, files.Path(""));
    }
    // A render long enough to be under way when a signal comes (a few seconds at most).
    std::vector<std::string> LongRender(const std::string& output) const {
        return {"render", lib, "-o", output, "--frames", "100000000", "--block", "16"};
    }

    TempFiles files;
    const std::string out = fs::absolute(files.Path("out")).string();
    const std::string lib = fs::absolute(files.Path("lib.ztp")).string();
};

TEST_F(ZthostOutput, TheCommentPastedIntoAShellWritesTheSameFile) {
    const std::string envelope_name = "env $HOME & `x`.wav";
    {
        zthost::WavWriter writer(out + "/" + envelope_name, 1, 48000, zthost::SampleFormat::Float, {});
        const std::vector<float> gain(300, 5.0f);
        writer.Write(gain.data(), 300);
        writer.Close();
    }
    const struct {
        std::string name;
        std::vector<std::string> more;
    } cases[] = {
        {"take&mix.wav", {}},
        {"two  words.wav", {}},
        {"it's.wav", {}},
        {"$HOME.wav", {}},
        {"*.wav", {}},
        {"line\nbreak.wav", {}},
        {"-take.wav", {}},
        {"a;b|c>d<e(f)g{h}[i]?j#k~l!m^n\\o\"p\tq.wav", {}},
        {"\xc3\xa9t\xc3\xa9.wav", {"--set", "Gain=" + envelope_name, "--set", "Range=1:3"}},
    };
    for (const auto& c : cases) {
        const std::set<std::string> before = NamesIn(out);
        std::vector<std::string> args{"render", lib, "-o", c.name, "--frames", "300"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        Launch here;
        here.folder = out;
        const Ended first = Zthost(args, here);
        ASSERT_EQ(first.exit_status, 0) << c.name << ": " << first.err;
        const std::string path = out + "/" + c.name;
        const std::string bytes = Bytes(path);
        const std::string comment = zthost::ReadAudioFile(path).comment;
        const size_t module_line = comment.rfind("\nmodule: ");
        ASSERT_NE(module_line, std::string::npos) << comment;
        fs::remove(path);

        here.path_first = fs::path(kZthost).parent_path().string();
        const Ended again = Shell(comment.substr(0, module_line), here);
        EXPECT_EQ(again.exit_status, 0) << c.name << ": " << comment << "\n" << again.err;
        EXPECT_TRUE(Bytes(path) == bytes) << c.name << ": " << comment;
        std::set<std::string> expected = before;
        expected.insert(c.name);
        EXPECT_EQ(NamesIn(out), expected) << comment;
    }
}

TEST_F(ZthostOutput, SignalsFromATerminalLeaveTheOldFileAndNoTemporary) {
    const std::string old_wav = out + "/old.wav";
    ASSERT_EQ(Zthost({"render", lib, "-o", old_wav, "--frames", "1000"}).exit_status, 0);
    const std::string old_bytes = Bytes(old_wav);
    for (int signal_number : {SIGHUP, SIGQUIT, SIGINT, SIGTERM}) {
        Launch launch;
        launch.signal_when_writing = signal_number;
        launch.watch_folder = out;
        const Ended run = Zthost(LongRender(old_wav), launch);
        EXPECT_EQ(run.signal, signal_number) << "exit " << run.exit_status << ": " << run.err;
        EXPECT_EQ(NamesIn(out), std::set<std::string>{"old.wav"}) << "signal " << signal_number;
        EXPECT_TRUE(Bytes(old_wav) == old_bytes) << "signal " << signal_number;
    }
}

TEST_F(ZthostOutput, TheNextRenderRemovesTheTemporariesOfProcessesThatHaveEnded) {
    Launch launch;
    launch.signal_when_writing = SIGKILL;
    launch.watch_folder = out;
    const Ended killed = Zthost(LongRender(out + "/a.wav"), launch);
    ASSERT_EQ(killed.signal, SIGKILL);
    const std::vector<std::string> stale = TemporaryFilesIn(out);
    ASSERT_EQ(stale.size(), 1u);
    const std::string killed_pid = std::to_string(killed.pid);

    // Beside it: a temporary of a live process (this one), one of an earlier
    // zthost's naming, and names that only look like zthost's.
    const std::string live = ".zthost-" + std::to_string(::getpid()) + "-0.tmp";
    const std::string earlier = ".a.wav.zthost-" + killed_pid + "-5e1f09ab.tmp";
    const std::vector<std::string> kept{live, ".zthost-" + killed_pid + "-x.tmp", "b.zthost-" + killed_pid + "-1.tmp",
                                        ".zthost-" + killed_pid + "-1.tmp.wav", ".zthost--1.tmp"};
    for (const std::string& name : kept) std::ofstream(out + "/" + name) << "keep";
    std::ofstream(out + "/" + earlier) << "stale";

    const Ended next = Zthost({"render", lib, "-o", out + "/b.wav", "--frames", "100"});
    ASSERT_EQ(next.exit_status, 0) << next.err;
    for (const std::string& name : {stale[0], earlier})
        EXPECT_NE(next.err.find("zthost: note: removed " + out + "/" + name + ", a temporary file left by zthost "
                                "process " + killed_pid + ", which has ended"),
                  std::string::npos)
            << next.err;
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert("b.wav");
    EXPECT_EQ(NamesIn(out), expected);
    // Once removed, nothing more to say.
    const Ended quiet = Zthost({"render", lib, "-o", out + "/b.wav", "--frames", "100"});
    EXPECT_EQ(quiet.err.find("note"), std::string::npos) << quiet.err;
}

TEST_F(ZthostOutput, AFileSizeLimitInAShellIsAnErrorInWords) {
    const std::string old_wav = out + "/old.wav";
    ASSERT_EQ(Zthost({"render", lib, "-o", old_wav, "--frames", "1000"}).exit_status, 0);
    const std::string old_bytes = Bytes(old_wav);
    // 100 blocks of 512 bytes; the render needs 192 KB.
    const Ended run = Shell("ulimit -f 100; exec '" + kZthost + "' render '" + lib + "' -o '" + old_wav +
                            "' --frames 48000");
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_NE(run.err.find("zthost: " + old_wav + ": writing failed: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(NamesIn(out), std::set<std::string>{"old.wav"});
    EXPECT_TRUE(Bytes(old_wav) == old_bytes);
}

TEST_F(ZthostOutput, LinksAreFollowedToTheirTargetAndLoopsRefused) {
    fs::create_directories(out + "/sub");
    fs::create_symlink("sub/target.wav", out + "/dangling.wav");  // relative to the link's own folder
    fs::create_symlink("dangling.wav", out + "/chain.wav");
    const Ended run = Zthost({"render", lib, "-o", out + "/chain.wav", "--frames", "100"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(out + "/chain.wav"));
    EXPECT_TRUE(fs::is_symlink(out + "/dangling.wav"));
    EXPECT_EQ(zthost::ReadAudioFile(out + "/sub/target.wav").frames, 100);
    EXPECT_EQ(NamesIn(out + "/sub"), std::set<std::string>{"target.wav"});

    // The plot through another link to the same file is the same file.
    fs::remove(out + "/sub/target.wav");
    fs::create_symlink("sub/target.wav", out + "/other.wav");
    const Ended same = Zthost({"render", lib, "-o", out + "/chain.wav", "--plot", out + "/other.wav"});
    EXPECT_EQ(same.exit_status, 2);
    EXPECT_NE(same.err.find("are the same file"), std::string::npos) << same.err;

    fs::create_symlink("loop-b", out + "/loop-a");
    fs::create_symlink("loop-a", out + "/loop-b");
    const Ended loop = Zthost({"render", lib, "-o", out + "/loop-a", "--frames", "100"});
    EXPECT_EQ(loop.exit_status, 2);
    EXPECT_NE(loop.err.find(out + "/loop-a: cannot write the output file: it is a symbolic link whose chain of "
                                  "links does not end"),
              std::string::npos)
        << loop.err;
    EXPECT_EQ(NamesIn(out), (std::set<std::string>{"sub", "dangling.wav", "chain.wav", "other.wav", "loop-a", "loop-b"}));
    EXPECT_TRUE(NamesIn(out + "/sub").empty());
}

TEST_F(ZthostOutput, NamesAsLongAsTheFolderTakesAreWritten) {
    for (size_t length : {230u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".wav";
        const Ended run = Zthost({"render", lib, "-o", out + "/" + name, "--frames", "100"});
        EXPECT_EQ(run.exit_status, 0) << length << ": " << run.err;
        EXPECT_EQ(zthost::ReadAudioFile(out + "/" + name).frames, 100);
        fs::remove(out + "/" + name);
    }
    EXPECT_TRUE(NamesIn(out).empty());
}

// A program and library that another user can run, in a folder of the
// system's temporary files; removed at the end.
class OtherUserFolder {
public:
    OtherUserFolder() {
        std::string pattern = (fs::temp_directory_path() / "zthost-user-XXXXXX").string();
        if (!::mkdtemp(&pattern[0])) return;
        m_root = pattern;
        fs::copy_file(kZthost, m_root + "/zthost");
        fs::copy_file(KRAKLE_MODULE_FILE, m_root + "/lib.ztp");
        fs::create_directories(m_root + "/work");
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(m_root + "/lib.ztp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(m_root + "/work", fs::perms::all);
    }
    ~OtherUserFolder() {
        std::error_code ignored;
        if (!m_root.empty()) fs::remove_all(m_root, ignored);
    }
    const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

// The words that run a program as the unprivileged user "nobody", or none.
std::vector<std::string> AsNobody() {
    for (const char* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"})
        if (::access(setpriv, X_OK) == 0) return {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    for (const char* runuser : {"/usr/sbin/runuser", "/sbin/runuser"})
        if (::access(runuser, X_OK) == 0) return {runuser, "-u", "nobody", "--"};
    return {};
}

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status;
}

TEST_F(ZthostOutput, PermissionsAreThoseOfCpAndAReplacedFileKeepsOwnerAndMode) {
    OtherUserFolder place;
    ASSERT_FALSE(place.root().empty());
    const std::string work = place.root() + "/work";
    const bool root = ::geteuid() == 0;
    std::vector<std::string> user;  // how to run as an unprivileged user
    if (root) {
        user = AsNobody();
        if (user.empty()) GTEST_SKIP() << "neither setpriv nor runuser (util-linux) is installed to run as nobody";
    }
    auto render = [&](const std::vector<std::string>& as, const std::string& output) {
        Launch launch;
        launch.argv = as;
        for (const std::string& word : {place.root() + "/zthost", std::string("render"), place.root() + "/lib.ztp",
                                        std::string("-o"), output, std::string("--frames"), std::string("100")})
            launch.argv.push_back(word);
        return RunProcess(launch, files.Path(""));
    };
    auto file = [&](const std::string& name, fs::perms mode) {
        const std::string path = work + "/" + name;
        std::ofstream(path) << "old";
        fs::permissions(path, mode);
        return path;
    };
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

    // Write-protected: refused for a user, the file as it was; cp says the same.
    const std::string shut = file("shut.wav", read_only);
    const Ended refused = render(user, shut);
    EXPECT_EQ(refused.exit_status, 2) << refused.err;
    EXPECT_NE(refused.err.find(shut + ": cannot write the output file: Permission denied: the file is "
                                      "write-protected"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Bytes(shut), "old");
    Launch cp;
    cp.argv = user;
    for (const std::string& word : {std::string("/bin/cp"), place.root() + "/lib.ztp", shut}) cp.argv.push_back(word);
    EXPECT_NE(RunProcess(cp, files.Path("")).exit_status, 0);

    // Its own file: replaced, with its mode.
    const std::string own = file("own.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (root && ::chown(own.c_str(), 65534, 65534) != 0) FAIL();
    const Ended replaced = render(user, own);
    EXPECT_EQ(replaced.exit_status, 0) << replaced.err;
    EXPECT_EQ(zthost::ReadAudioFile(own).frames, 100);
    EXPECT_EQ(StatusOf(own).st_mode & 07777, 0640u);

    if (root) {
        // Root replaces a write-protected file and another user's file, as
        // cp would, and each keeps its owner, group and mode.
        const std::string theirs = file("theirs.wav", fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        for (const std::string& path : {shut, theirs}) {
            const struct stat before = StatusOf(path);
            const Ended run = render({}, path);
            EXPECT_EQ(run.exit_status, 0) << run.err;
            EXPECT_EQ(zthost::ReadAudioFile(path).frames, 100);
            const struct stat after = StatusOf(path);
            EXPECT_NE(after.st_ino, before.st_ino) << path << " was written in place";
            EXPECT_EQ(after.st_uid, before.st_uid) << path;
            EXPECT_EQ(after.st_gid, before.st_gid) << path;
            EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << path;
        }
        // A user cannot make a replacement root's: refused in words.
        const std::string roots = file("roots.wav", fs::perms::all);
        const Ended not_theirs = render(user, roots);
        EXPECT_EQ(not_theirs.exit_status, 2);
        EXPECT_NE(not_theirs.err.find("cannot keep the file's owner and mode"), std::string::npos) << not_theirs.err;
        EXPECT_EQ(Bytes(roots), "old");
    }
    EXPECT_TRUE(TemporaryFilesIn(work).empty());
}

}  // namespace
