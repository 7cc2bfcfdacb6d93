// zthost's file handling on every platform it builds for (on Windows under
// wine): an output replaces its file only on Commit and leaves no temporary
// file either way; temporaries of ended processes are found and removed,
// those of running ones and those still locked kept; files are told apart by
// what they are.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "AtomicOutput.h"
#include "FileIdentity.h"
#include "SystemFiles.h"
#include "TempFiles.h"
#include "ZthostError.h"

namespace {

namespace fs = std::filesystem;

// Checks the output and temporary file code against real files in a TempFiles folder, mostly by
// comparing the complete set of names left there, so that a stray file fails a test as surely as a
// missing one. OwnProcess and EndedProcess supply the ids of a running and an ended process, which
// the cleanup test builds into file names to see which of them RemoveStaleTemporaries deletes.
long OwnProcess() {
#ifdef _WIN32
    return static_cast<long>(::_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

// The id of a process that has run and ended.
long EndedProcess() {
#ifdef _WIN32
    STARTUPINFOA startup{};
    // CreateProcess requires the structure's size in cb.
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // An array, since CreateProcessA takes a non-const pointer that a string literal does not
    // convert to.
    char command[] = "cmd.exe /c exit 0";
    // If the process cannot be started, the 0 returned makes the caller's ASSERT_GT fail.
    if (!::CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process))
        return 0;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<long>(process.dwProcessId);
#else
    const pid_t child = ::fork();
    // _exit skips exit handlers and the flushing of stdio buffers, so the child does not print the
    // test output it inherited a second time.
    if (child == 0) ::_exit(0);
    // Waiting also reaps the child. Until then it would remain as a zombie, whose id still counts
    // as taken.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed fork gives -1, which the caller's ASSERT_GT also catches.
    return static_cast<long>(child);
#endif
}

TEST(OutputFiles, AFileIsReplacedOnlyOnCommitAndNoTemporaryStays) {
    TempFiles files;
    const std::string folder = files.Path("");
    const std::string path = files.Write("out.wav", "old");
    {
        zthost::AtomicOutput output(path, "output");
        ASSERT_TRUE(output.WriteAll("new bytes", 9));
        // The bytes are written but not committed, so a reader still sees the old contents.
        EXPECT_EQ(FileBytes(path), "old");
        // The temporary has to lie beside its target: a rename replaces a file in one step only
        // within one file system.
        EXPECT_EQ(fs::path(output.temporary_path()).parent_path(), fs::path(path).parent_path());
        // out.wav and the temporary.
        EXPECT_EQ(NamesIn(folder).size(), 2u);
        output.Commit();
        EXPECT_EQ(FileBytes(path), "new bytes");
    }
    {
        // Goes out of scope without Commit, so its destructor has to discard the temporary and
        // leave the target alone.
        zthost::AtomicOutput abandoned(path, "output");
        ASSERT_TRUE(abandoned.WriteAll("lost", 4));
    }
    EXPECT_EQ(FileBytes(path), "new bytes");
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"out.wav"});
    // A folder is no file to replace.
    fs::create_directories(files.Path("folder"));
    // The constructor itself refuses, before anything is written; the names compared next show
    // that it left no temporary behind.
    EXPECT_THROW(zthost::AtomicOutput(files.Path("folder"), "output"), zthost::ZthostError);
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"out.wav", "folder"}));
}

TEST(OutputFiles, TemporariesOfEndedProcessesAreRemovedAndOthersKept) {
    TempFiles files;
    const long ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const std::string stale = ".zthost-" + std::to_string(ended) + "-0.tmp";
    // Each of these misses the pattern by one thing: the first belongs to this running process,
    // the second has a letter where the number goes, the third lacks the leading dot.
    const std::set<std::string> kept{".zthost-" + std::to_string(OwnProcess()) + "-3.tmp",
                                     ".zthost-" + std::to_string(ended) + "-z.tmp", "zthost-" + std::to_string(ended) + "-1.tmp"};
    for (const std::string& name : kept) files.Write(name, "keep");
    files.Write(stale, "stale");
    // new.wav does not exist; the path only tells which folder to search.
    const std::vector<std::string> notes = zthost::RemoveStaleTemporaries(files.Path("new.wav"));
    // ASSERT, because the lines below read notes[0].
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("removed "), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(stale), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("process " + std::to_string(ended) + ", which has ended"), std::string::npos) << notes[0];
    EXPECT_EQ(NamesIn(files.Path("")), kept);
}

// Whose writer still holds its lock is kept whatever its name says (a writer
// in another PID namespace or on another machine); an empty file that nobody
// locks may be a writer's between creating and locking it, and is kept too.
TEST(OutputFiles, TemporariesStillLockedOrJustCreatedAreKept) {
    TempFiles files;
    const long ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const std::string locked = ".zthost-" + std::to_string(ended) + "-7.tmp";
    const std::string empty = ".zthost-" + std::to_string(ended) + "-8.tmp";
    const int fd = zthost::sys::CreateLocked(files.Path(locked));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(zthost::sys::WriteSome(fd, "data", 4), 4);
    files.Write(empty, "");
    EXPECT_EQ(zthost::RemoveStaleTemporaries(files.Path("new.wav")), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(files.Path("")), (std::set<std::string>{locked, empty}));
    // Once its writer closes it, it is stale.
    ASSERT_TRUE(zthost::sys::CloseFile(fd));
    const std::vector<std::string> notes = zthost::RemoveStaleTemporaries(files.Path("new.wav"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(locked), std::string::npos) << notes[0];
    EXPECT_EQ(NamesIn(files.Path("")), std::set<std::string>{empty});
}

TEST(OutputFiles, FilesAreToldApartByWhatTheyAreNotHowTheyAreSpelt) {
    TempFiles files;
    const std::string a = files.Write("a.wav", "a"), b = files.Write("b.wav", "b");
    // Two other spellings of the path to a.wav, one with a ./ in it and one absolute.
    const std::string dotted_a = files.Path("./a.wav"), absolute_a = fs::absolute(a).string();
    EXPECT_TRUE(zthost::IdentityOf(a).SameAs(zthost::IdentityOf(dotted_a)));
    EXPECT_TRUE(zthost::IdentityOf(a).SameAs(zthost::IdentityOf(absolute_a)));
    EXPECT_FALSE(zthost::IdentityOf(a).SameAs(zthost::IdentityOf(b)));
    // Files to come: by their resolved names.
    EXPECT_TRUE(zthost::IdentityOf(files.Path("c.wav")).SameAs(zthost::IdentityOf(files.Path("./c.wav"))));
    // Neither file exists, yet they must not count as the same merely for that.
    EXPECT_FALSE(zthost::IdentityOf(files.Path("c.wav")).SameAs(zthost::IdentityOf(files.Path("d.wav"))));
    EXPECT_FALSE(zthost::IdentityOf(files.Path("c.wav")).SameAs(zthost::IdentityOf(a)));
}

}  // namespace
