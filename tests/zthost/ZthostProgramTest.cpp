// The real zthost binary, run as a careless user would: outputs that would
// overwrite the library, an input or each other; values that are not finite;
// renders interrupted, refused by a full device, or too long for a WAV file;
// a plot that cannot be written. Every refusal exits 2 and leaves each file
// byte for byte as it was, and no temporary file behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "AudioFile.h"
#include "TempFiles.h"
#include "ZthostProgram.h"

namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

// A folder with a copy of the library (so that a fault cannot harm the one
// the other tests load), an envelope, a keyframe file, a link to the
// envelope, and an earlier render with its plot.
class ZthostProgram : public ::testing::Test {
protected:
    // The order matters: the envelope and keyframes exist before the link and the earlier render,
    // and the contents are recorded last. The fatal assertion on the render keeps a test body from
    // running without a valid old.wav and old.png to compare against.
    void SetUp() override {
        fs::copy_file(KRAKLE_MODULE_FILE, lib);
        {
            // One channel at 48000 Hz and 100 frames, which is just what a render of 100 frames
            // takes; EnvelopesThatDoNotFitTheRenderAreNamedOnceEach relies on this to expect no
            // warning.
            zthost::WavWriter writer(envelope, 1, 48000, zthost::SampleFormat::Float, {});
            const std::vector<float> gain(100, 5.0f);
            writer.Write(gain.data(), 100);
            writer.Close();
        }
        files.Write("keys.csv", "0,0.1\n0.01,1.5\n");
        // The target is relative to the link's own folder, so it names the envelope beside it. The
        // link has no entry in before, because writing through it would show up as a change to
        // env.wav.
        fs::create_symlink("env.wav", link);
        const ProgramRun earlier = Run({"render", lib, "-o", old_wav, "--frames", "3000", "--plot", old_png});
        ASSERT_EQ(earlier.exit_status, 0) << earlier.err;
        for (const std::string& path : {lib, envelope, keys, old_wav, old_png}) before[path] = FileBytes(path);
    }

    // The capture files land in the same folder as the renders. Their names do not contain
    // .zthost-, so neither the watch for a temporary nor ExpectNothingTouched mistakes them for
    // one.
    ProgramRun Run(const std::vector<std::string>& args, const ProgramConditions& conditions = {}) {
        return RunZthostProgram(args, files.Path(""), conditions);
    }

    // Every file as it was, no temporary file, and no file but these.
    void ExpectNothingTouched(const std::string& what) {
        // Compared inside EXPECT_TRUE so that a mismatch reports the path and not the binary
        // contents of both files. A test that calls this must not leave new.wav or new.png from a
        // successful run, as their mere presence counts as a failure.
        for (const auto& [path, bytes] : before) EXPECT_TRUE(FileBytes(path) == bytes) << path << " changed by " << what;
        EXPECT_EQ(TemporaryFilesIn(files.Path("")), std::vector<std::string>{}) << what;
        for (const char* name : {"new.wav", "new.png"})
            EXPECT_FALSE(fs::exists(files.Path(name))) << name << " left by " << what;
    }

    // Declared before the paths, whose initialisers call files.Path; members are initialised in
    // the order of their declaration.
    TempFiles files;
    const std::string lib = files.Path("lib.ztp");
    const std::string envelope = files.Path("env.wav");
    const std::string keys = files.Path("keys.csv");
    const std::string link = files.Path("link.wav");
    const std::string old_wav = files.Path("old.wav");
    const std::string old_png = files.Path("old.png");
    // Path to contents as SetUp left them. Files that a test adds later are not in it and so are
    // not compared.
    std::map<std::string, std::string> before;
};

TEST_F(ZthostProgram, OutputsThatWouldOverwriteAnInputOrEachOtherAreRefused) {
    const std::string absolute_envelope = fs::absolute(envelope).string();
    const std::string dotted_envelope = files.Path("./env.wav");
    // Equal paths are the simple cases. The link, the ./ spelling and the absolute path show that
    // the files must be compared and not their names as typed. For new.wav against ./new.wav
    // neither output exists yet, so the match has to be found without a file on disk.
    const struct {
        std::vector<std::string> args;
        std::string first, second;  // both paths are named
    } cases[] = {
        {{"-o", lib}, "-o " + lib, "module library " + lib},
        {{"-o", files.Path("new.wav"), "--plot", lib}, "--plot " + lib, "module library " + lib},
        {{"-o", envelope, "--set", "Gain=" + envelope}, "-o " + envelope, "--set Gain=" + envelope},
        {{"-o", keys, "--set", "Sparse=" + keys}, "-o " + keys, "--set Sparse=" + keys},
        {{"-o", files.Path("new.wav"), "--plot", keys, "--set", "Sparse=" + keys}, "--plot " + keys, keys},
        {{"-o", old_wav, "--plot", old_wav}, "-o " + old_wav, "--plot " + old_wav},
        {{"-o", files.Path("new.wav"), "--plot", files.Path("./new.wav")}, "-o ", "--plot "},
        {{"-o", link, "--set", "Gain=" + envelope}, "-o " + link, "--set Gain=" + envelope},
        {{"-o", dotted_envelope, "--set", "Gain=" + absolute_envelope}, "-o " + dotted_envelope, absolute_envelope},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", lib, "--frames", "100"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exit_status, 2) << Joined(args) << "\n" << run.err;
        EXPECT_NE(run.err.find(c.first), std::string::npos) << c.first << " in " << run.err;
        EXPECT_NE(run.err.find(c.second), std::string::npos) << c.second << " in " << run.err;
        ExpectNothingTouched(Joined(args));
    }
    // A device or other file that is no regular file is not replaced.
    const ProgramRun device = Run({"render", lib, "--frames", "100", "-o", "/dev/null"});
    EXPECT_EQ(device.exit_status, 2);
    EXPECT_NE(device.err.find("/dev/null: cannot write the output file: it exists and is no regular file"),
              std::string::npos)
        << device.err;
}

TEST_F(ZthostProgram, ValuesThatAreNotFiniteAreRefusedUnlessAskedFor) {
    const std::string nan_time = files.Write("nan-time.csv", "0,1\nnan,2\n");
    const std::string inf_value = files.Write("inf-value.csv", "# rises\nseconds,value\n0,1\n1,inf\n");
    const std::string huge_value = files.Write("huge-value.csv", "0,1e39\n");
    // The largest float is about 3.4e38. So 1e39 and -3.5e38 are finite as doubles but beyond a
    // float, and are reported as such, while 1e400 is beyond a double too and is reported as
    // infinite.
    const struct {
        std::string setting;
        std::string named;
    } cases[] = {
        {"Gain=nan", "--set Gain=nan: the value is NaN"},
        {"Gain=inf", "the value is infinite"},
        {"Gain=-inf", "the value is infinite"},
        {"Gain=1e39", "the value is 1e+39, beyond a float's range"},
        {"Gain=1e400", "the value is infinite"},
        {"Range=-3.5e38", "beyond a float's range"},
        {"Sparse=0:nan", "the ramp's end is NaN"},
        {"Sparse=inf:1", "the ramp's start is infinite"},
        {"Gain=" + nan_time, nan_time + ":2: the time is NaN"},
        {"Gain=" + inf_value, inf_value + ":4: the value is infinite"},
        {"Gain=" + huge_value, huge_value + ":1: the value is 1e+39"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Run({"render", lib, "-o", files.Path("new.wav"), "--frames", "100", "--set", c.setting});
        EXPECT_EQ(run.exit_status, 2) << c.setting;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.named << " in " << run.err;
        // Each refusal must also name the option that lets the value through.
        EXPECT_NE(run.err.find("--allow-nonfinite"), std::string::npos) << run.err;
        ExpectNothingTouched(c.setting);
    }
    // Let through on purpose: the summary and a warning say that no sample
    // is finite (never a peak of 0), and PCM, which cannot hold them, refuses.
    const std::string hostile = files.Path("hostile.wav");
    // Written to a name of its own, which is neither in before nor one that ExpectNothingTouched
    // forbids, so this successful render does not upset the check at the end of the test.
    const ProgramRun allowed =
        Run({"render", lib, "-o", hostile, "--frames", "100", "--set", "Gain=nan", "--allow-nonfinite"});
    ASSERT_EQ(allowed.exit_status, 0) << allowed.err;
    EXPECT_NE(allowed.out.find("Out: frames 100  no finite samples  NaN 100  infinite 0"), std::string::npos)
        << allowed.out;
    EXPECT_EQ(allowed.out.find("peak 0"), std::string::npos) << allowed.out;
    EXPECT_NE(allowed.err.find("warning: Out: 100 of 100 samples are NaN or infinite"), std::string::npos)
        << allowed.err;
    EXPECT_NE(zthost::ReadAudioFile(hostile).comment.find("--allow-nonfinite"), std::string::npos);
    // The option admits the setting, but the samples are still checked against the format: the
    // refusal names the first bad frame, and the old.wav given as output must survive it.
    const ProgramRun pcm = Run({"render", lib, "-o", old_wav, "--frames", "100", "--set", "Gain=inf",
                                "--allow-nonfinite", "--format", "pcm16"});
    EXPECT_EQ(pcm.exit_status, 2);
    EXPECT_NE(pcm.err.find("frame 0 is NaN, which pcm16 cannot hold; nothing was written"), std::string::npos)
        << pcm.err;
    ExpectNothingTouched("pcm16 of NaN samples");
}

TEST_F(ZthostProgram, AnInterruptedRenderLeavesTheOldFilesAsTheyWere) {
    // Both signals run against the same old files, so the check after SIGINT also confirms the
    // starting point for SIGTERM.
    for (int signal_number : {SIGINT, SIGTERM}) {
        ProgramConditions conditions;
        conditions.signal_when_writing = signal_number;
        conditions.watch_folder = files.Path("");
        // Long enough to be under way when the signal comes; bounded in case it never does.
        conditions.max_file_bytes = 64 << 20;
        // At 4 bytes a sample, 1000000000 frames need 4000000000 bytes, just under the 4 GiB at
        // which the render would be refused before it wrote anything. The 64 MiB bound stops it
        // after about 16.7 million frames, and as file_size_signal is unset that is a write error,
        // so run.signal would be 0 and the test would fail.
        const ProgramRun run =
            Run({"render", lib, "-o", old_wav, "--plot", old_png, "--frames", "1000000000"}, conditions);
        EXPECT_EQ(run.signal, signal_number) << "exit " << run.exit_status << ": " << run.err;
        ExpectNothingTouched("signal " + std::to_string(signal_number));
    }
}

TEST_F(ZthostProgram, AFullDeviceOrAFailedPlotLeavesTheOldFilesAsTheyWere) {
    ProgramConditions full;
    full.max_file_bytes = 20000;  // the WAV of 48000 frames needs 192 KB
    const ProgramRun wav = Run({"render", lib, "-o", old_wav, "--frames", "48000"}, full);
    EXPECT_EQ(wav.exit_status, 2);
    EXPECT_NE(wav.err.find(old_wav + ": writing failed"), std::string::npos) << wav.err;
    ExpectNothingTouched("a full device");

    // The limit holds for each file by itself, not for their sum: 2000 frames take about 8000
    // bytes and pass. By the time the plot fails the WAV data has been accepted, so old.wav stays
    // as it was only if neither output is replaced before both are complete.
    ProgramConditions no_room_for_plot;
    no_room_for_plot.max_file_bytes = 16000;  // the WAV of 2000 frames fits, the picture does not
    const ProgramRun plot =
        Run({"render", lib, "-o", old_wav, "--plot", old_png, "--frames", "2000"}, no_room_for_plot);
    EXPECT_EQ(plot.exit_status, 2);
    EXPECT_NE(plot.err.find(old_png + ": cannot write the plot"), std::string::npos) << plot.err;
    ExpectNothingTouched("a plot that failed");
}

TEST_F(ZthostProgram, RendersTooLongForAWavFileAreRefusedBeforeRendering) {
    // 4 GiB is 4294967296 bytes. The float and pcm16 counts reach it exactly with samples alone
    // (1073741824 x 4, 2147483648 x 2), and pcm24 stops one byte short (1431655765 x 3), so there
    // it is the header that makes the file too long. The limits are only the leading digits of the
    // largest count, which leaves the size of the header open.
    const struct {
        std::string format, frames, limit;
    } cases[] = {
        {"float", "1073741824", "in float (4 bytes a sample, 1 channel) that is at most 107374"},
        {"pcm24", "1431655765", "in pcm24 (3 bytes a sample, 1 channel) that is at most 143165"},
        {"pcm16", "2147483648", "in pcm16 (2 bytes a sample, 1 channel) that is at most 214748"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Run({"render", lib, "-o", old_wav, "--frames", c.frames, "--format", c.format});
        EXPECT_EQ(run.exit_status, 2) << c.format;
        EXPECT_NE(run.err.find("a render of " + c.frames + " frames is too long for a WAV file, which holds at most 4 GiB"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.limit), std::string::npos) << c.limit << " in " << run.err;
        ExpectNothingTouched(c.format + " " + c.frames);
    }
    const ProgramRun help = Run({"render", "--help"});
    EXPECT_NE(help.out.find("a WAV file holds at most 4 GiB"), std::string::npos) << help.out;
}

TEST_F(ZthostProgram, TheSameCommandGivesTheSameBytes) {
    // Both runs use the same output names, because the command is kept in the WAV's comment and
    // another name would change the bytes. The first results are therefore read into memory before
    // the second run replaces them.
    const std::vector<std::string> args{"render", lib, "-o", files.Path("same.wav"), "--plot", files.Path("same.png"),
                                        "--frames", "5000", "--set", "Sparse=" + keys};
    ASSERT_EQ(Run(args).exit_status, 0);
    const std::string wav = FileBytes(files.Path("same.wav")), png = FileBytes(files.Path("same.png"));
    ASSERT_EQ(Run(args).exit_status, 0);
    EXPECT_TRUE(FileBytes(files.Path("same.wav")) == wav);
    EXPECT_TRUE(FileBytes(files.Path("same.png")) == png);
    // The metadata stays.
    EXPECT_NE(zthost::ReadAudioFile(files.Path("same.wav")).comment.find("--frames 5000"), std::string::npos);
}

TEST_F(ZthostProgram, EnvelopesThatDoNotFitTheRenderAreNamedOnceEach) {
    const std::string odd = files.Path("odd.wav");
    {
        // Wrong in three ways at once: rate, channels and length. The samples are interleaved, so
        // 50 frames of 2 channels take 100 floats, and Write is given the count of frames.
        zthost::WavWriter writer(odd, 2, 44100, zthost::SampleFormat::Float, {});
        const std::vector<float> frames(2 * 50, 4.0f);
        writer.Write(frames.data(), 50);
        writer.Close();
    }
    const ProgramRun run = Run({"render", lib, "-o", files.Path("new.wav"), "--frames", "100", "--set", "Gain=" + odd});
    // A misfit is a warning and not a refusal, so the render must still succeed.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string setting = "warning: --set Gain=" + odd + ": ";
    for (const std::string& warning :
         {setting + "the envelope is at 44100 Hz and the render at 48000 Hz; its samples are used one per frame",
          setting + "the envelope has 2 channels; only the first feeds the pin",
          setting + "the envelope has 50 frames and the render 100; its last value holds from frame 50 on"}) {
        const size_t at = run.err.find(warning);
        EXPECT_NE(at, std::string::npos) << warning << " in " << run.err;
        // Searching again from the next character finds a repeat. If the warning was missing, at
        // is npos and at + 1 wraps to 0; the search then covers the whole text and finds nothing,
        // so only the check above fails.
        EXPECT_EQ(run.err.find(warning, at + 1), std::string::npos) << "twice: " << warning;
    }
    // An envelope that fits gets no warning.
    const ProgramRun fits = Run({"render", lib, "-o", files.Path("new.wav"), "--frames", "100", "--set", "Gain=" + envelope});
    ASSERT_EQ(fits.exit_status, 0);
    EXPECT_EQ(fits.err.find("warning"), std::string::npos) << fits.err;
}

TEST_F(ZthostProgram, LibrariesOfAnotherPlatformAreNamedAsSuch) {
    // The explicit length of 8 keeps the zero bytes, at the first of which a plain literal would
    // end. The files hold little more than their opening bytes, so the kind must be told from
    // those and not from a failed load alone.
    const std::string dll = files.Write("Module.dll", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(120, '\0'));
    // The fifth byte of an ELF file gives its class, 1 for 32-bit and 2 for 64-bit. The test takes
    // the class its own build does not have, so the library is foreign on either kind, provided
    // zthost is built with the same word size. The literal is split after \x7f because the E would
    // otherwise be read as a further hex digit.
    const bool own_64 = sizeof(void*) == 8;
    const std::string elf = files.Write("other.so", std::string("\x7f" "ELF", 4) + std::string(1, own_64 ? '\1' : '\2') +
                                                        std::string("\1\1", 2) + std::string(120, '\0'));
    const struct {
        std::string library, named;
    } cases[] = {
        {dll, "it is a Windows DLL"},
        {elf, own_64 ? "it is a 32-bit shared object" : "it is a 64-bit shared object"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Run({"info", c.library});
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_NE(run.err.find(c.library + ": not a loadable plug-in library: " + c.named), std::string::npos)
            << run.err;
    }
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    // A search backwards from position 0 can match only at the start, so the output has to begin
    // with the program's name.
    EXPECT_EQ(version.out.rfind("zthost ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find(ZTHOST_VERSION), std::string::npos) << version.out;
}

}  // namespace
