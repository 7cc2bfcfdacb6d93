// Where and how the real zthost binary writes, run from a shell as users run
// it: the repeat command in a WAV's comment pasted back into sh; renders
// ended by the signals a terminal or a shell sends, by kill -9 and by a file
// size limit; outputs that are write-protected, owned by another user,
// symbolic links (dangling, looping) or of the longest names a folder takes.
// Nothing is left behind but the files asked for.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "AudioFile.h"
#include "TempFiles.h"
#include "ZthostProgram.h"

namespace {

namespace fs = std::filesystem;

const std::string kZthost = fs::absolute(ZTHOST_PROGRAM).string();

// A folder for outputs ("out/", alone in it) beside the captured output of
// the runs, and a copy of the library.
class ZthostOutput : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(out);
        fs::copy_file(KRAKLE_MODULE_FILE, lib);
    }

    ProgramRun Zthost(std::vector<std::string> args, ProgramConditions launch = {}) {
        args.insert(args.begin(), kZthost);
        return RunProgram(args, files.Path(""), Bounded(launch));
    }
    ProgramRun Shell(const std::string& command, ProgramConditions launch = {}) {
        return RunProgram({"/bin/sh", "-c", command}, files.Path(""), Bounded(launch));
    }
    // A bound on a long render that a signal should have stopped.
    static ProgramConditions Bounded(ProgramConditions launch) {
        launch.max_file_bytes = 64 << 20;
        launch.file_size_signal = true;
        return launch;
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
        ProgramConditions here;
        here.folder = out;
        const ProgramRun first = Zthost(args, here);
        ASSERT_EQ(first.exit_status, 0) << c.name << ": " << first.err;
        const std::string path = out + "/" + c.name;
        const std::string bytes = FileBytes(path);
        const std::string comment = zthost::ReadAudioFile(path).comment;
        const size_t module_line = comment.rfind("\nmodule: ");
        ASSERT_NE(module_line, std::string::npos) << comment;
        fs::remove(path);

        here.path_first = fs::path(kZthost).parent_path().string();
        const ProgramRun again = Shell(comment.substr(0, module_line), here);
        EXPECT_EQ(again.exit_status, 0) << c.name << ": " << comment << "\n" << again.err;
        EXPECT_TRUE(FileBytes(path) == bytes) << c.name << ": " << comment;
        std::set<std::string> expected = before;
        expected.insert(c.name);
        EXPECT_EQ(NamesIn(out), expected) << comment;
    }
}

TEST_F(ZthostOutput, SignalsFromATerminalLeaveTheOldFileAndNoTemporary) {
    const std::string old_wav = out + "/old.wav";
    ASSERT_EQ(Zthost({"render", lib, "-o", old_wav, "--frames", "1000"}).exit_status, 0);
    const std::string old_bytes = FileBytes(old_wav);
    for (int signal_number : {SIGHUP, SIGQUIT, SIGINT, SIGTERM}) {
        ProgramConditions launch;
        launch.signal_when_writing = signal_number;
        launch.watch_folder = out;
        const ProgramRun run = Zthost(LongRender(old_wav), launch);
        EXPECT_EQ(run.signal, signal_number) << "exit " << run.exit_status << ": " << run.err;
        EXPECT_EQ(NamesIn(out), std::set<std::string>{"old.wav"}) << "signal " << signal_number;
        EXPECT_TRUE(FileBytes(old_wav) == old_bytes) << "signal " << signal_number;
    }
}

TEST_F(ZthostOutput, TheNextRenderRemovesTheTemporariesOfProcessesThatHaveEnded) {
    ProgramConditions launch;
    launch.signal_when_writing = SIGKILL;
    launch.watch_folder = out;
    const ProgramRun killed = Zthost(LongRender(out + "/a.wav"), launch);
    ASSERT_EQ(killed.signal, SIGKILL);
    const std::vector<std::string> stale = TemporaryFilesIn(out);
    ASSERT_EQ(stale.size(), 1u);
    const std::string killed_pid = std::to_string(killed.pid);
    // On a slow machine the kill can come before the first byte: an empty
    // temporary is left alone for a minute (it may be a writer's between its
    // creation and its lock), so give this one the part a killed render
    // leaves.
    std::ofstream(out + "/" + stale[0], std::ios::app) << "partial";

    // Beside it: a temporary of a live process (this one), one of an earlier
    // zthost's naming, and names that only look like zthost's.
    const std::string live = ".zthost-" + std::to_string(::getpid()) + "-0.tmp";
    const std::string earlier = ".a.wav.zthost-" + killed_pid + "-5e1f09ab.tmp";
    const std::vector<std::string> kept{live, ".zthost-" + killed_pid + "-x.tmp", "b.zthost-" + killed_pid + "-1.tmp",
                                        ".zthost-" + killed_pid + "-1.tmp.wav", ".zthost--1.tmp"};
    for (const std::string& name : kept) std::ofstream(out + "/" + name) << "keep";
    std::ofstream(out + "/" + earlier) << "stale";

    const ProgramRun next = Zthost({"render", lib, "-o", out + "/b.wav", "--frames", "100"});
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
    const ProgramRun quiet = Zthost({"render", lib, "-o", out + "/b.wav", "--frames", "100"});
    EXPECT_EQ(quiet.err.find("note"), std::string::npos) << quiet.err;
}

TEST_F(ZthostOutput, AFileSizeLimitInAShellIsAnErrorInWords) {
    const std::string old_wav = out + "/old.wav";
    ASSERT_EQ(Zthost({"render", lib, "-o", old_wav, "--frames", "1000"}).exit_status, 0);
    const std::string old_bytes = FileBytes(old_wav);
    // 100 blocks of 512 bytes; the render needs 192 KB.
    const ProgramRun run = Shell("ulimit -f 100; exec '" + kZthost + "' render '" + lib + "' -o '" + old_wav +
                            "' --frames 48000");
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_NE(run.err.find("zthost: " + old_wav + ": writing failed: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(NamesIn(out), std::set<std::string>{"old.wav"});
    EXPECT_TRUE(FileBytes(old_wav) == old_bytes);
}

TEST_F(ZthostOutput, LinksAreFollowedToTheirTargetAndLoopsRefused) {
    fs::create_directories(out + "/sub");
    fs::create_symlink("sub/target.wav", out + "/dangling.wav");  // relative to the link's own folder
    fs::create_symlink("dangling.wav", out + "/chain.wav");
    const ProgramRun run = Zthost({"render", lib, "-o", out + "/chain.wav", "--frames", "100"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(out + "/chain.wav"));
    EXPECT_TRUE(fs::is_symlink(out + "/dangling.wav"));
    EXPECT_EQ(zthost::ReadAudioFile(out + "/sub/target.wav").frames, 100);
    EXPECT_EQ(NamesIn(out + "/sub"), std::set<std::string>{"target.wav"});

    // The plot through another link to the same file is the same file.
    fs::remove(out + "/sub/target.wav");
    fs::create_symlink("sub/target.wav", out + "/other.wav");
    const ProgramRun same = Zthost({"render", lib, "-o", out + "/chain.wav", "--plot", out + "/other.wav"});
    EXPECT_EQ(same.exit_status, 2);
    EXPECT_NE(same.err.find("are the same file"), std::string::npos) << same.err;

    fs::create_symlink("loop-b", out + "/loop-a");
    fs::create_symlink("loop-a", out + "/loop-b");
    const ProgramRun loop = Zthost({"render", lib, "-o", out + "/loop-a", "--frames", "100"});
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
        const ProgramRun run = Zthost({"render", lib, "-o", out + "/" + name, "--frames", "100"});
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
        std::vector<std::string> argv = as;
        for (const std::string& word : {place.root() + "/zthost", std::string("render"), place.root() + "/lib.ztp",
                                        std::string("-o"), output, std::string("--frames"), std::string("100")})
            argv.push_back(word);
        return RunProgram(argv, files.Path(""), Bounded({}));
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
    const ProgramRun refused = render(user, shut);
    EXPECT_EQ(refused.exit_status, 2) << refused.err;
    EXPECT_NE(refused.err.find(shut + ": cannot write the output file: Permission denied: the file is "
                                      "write-protected"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(FileBytes(shut), "old");
    std::vector<std::string> cp = user;
    for (const std::string& word : {std::string("/bin/cp"), place.root() + "/lib.ztp", shut}) cp.push_back(word);
    EXPECT_NE(RunProgram(cp, files.Path("")).exit_status, 0);

    // Its own file: replaced, with its mode.
    const std::string own = file("own.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (root && ::chown(own.c_str(), 65534, 65534) != 0) FAIL();
    const ProgramRun replaced = render(user, own);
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
            const ProgramRun run = render({}, path);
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
        const ProgramRun not_theirs = render(user, roots);
        EXPECT_EQ(not_theirs.exit_status, 2);
        EXPECT_NE(not_theirs.err.find("cannot keep the file's owner and mode"), std::string::npos) << not_theirs.err;
        EXPECT_EQ(FileBytes(roots), "old");
    }
    EXPECT_TRUE(TemporaryFilesIn(work).empty());
}

}  // namespace
