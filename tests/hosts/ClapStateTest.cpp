// The CLAP plug-ins' state check (formats/dpf/ClapState.h) on its own: which
// blobs pass as a whole Krakle state, and how the load in front of DPF's
// reads the host's stream and what it hands on. The plug-ins themselves are
// tried in our CLAP host (plugin-case.sh: state_restored, bad_*_state).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/dpf/ClapState.h"

namespace {

using Fields = std::vector<std::string>;

// Fields as DPF's writer joins them: each ends in a zero byte, then 0xFE
// and a zero byte.
std::string Blob(const Fields& fields, const std::string& end = std::string("\xfe\0", 2)) {
    std::string blob;
    for (const std::string& field : fields) blob += field + '\0';
    return blob + end;
}

// What the plug-in writes at its defaults, seed 7.
Fields Saved() {
    return {"__dpf_program__", "0",         "__dpf_parameters_begin__",
            "gain",            "0.5",       "range",
            "0.5",             "sparse",    "0.40000000596",
            "seed",            "7",         "level",
            "0",               "follow",    "1",
            "overs",           "0",         "dpf_bypass",
            "0",               "__dpf_parameters_end__"};
}

// Saved() with the value of symbol replaced.
Fields With(const std::string& symbol, const std::string& value) {
    Fields fields = Saved();
    for (size_t i = 3; i + 1 < fields.size(); i += 2) {
        if (fields[i] == symbol) fields[i + 1] = value;
    }
    return fields;
}

bool Check(const std::string& blob) {
    return krakle_dpf::IsKrakleState(reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
}

TEST(ClapStateCheck, TakesWholeStatesAsDpfWritesThem) {
    Fields reordered = Saved();
    std::swap(reordered[3], reordered[17]);  // dpf_bypass first, gain last
    std::swap(reordered[4], reordered[18]);
    struct Case {
        const char* what;
        std::string blob;
    } cases[] = {
        {"the defaults", Blob(Saved())},
        {"no zero byte after the terminator", Blob(Saved(), "\xfe")},
        {"the parameters in another order", Blob(reordered)},
        {"the largest seed", Blob(With("seed", "16777216"))},
        {"the lowest level", Blob(With("level", "-60"))},
        {"an exponent", Blob(With("gain", "1.5e-05"))},
        {"minus zero", Blob(With("gain", "-0"))},
        {"the last factory preset", [] {
             Fields fields = Saved();
             fields[1] = "4";
             return Blob(fields);
         }()},
    };
    for (const Case& c : cases) EXPECT_TRUE(Check(c.blob)) << c.what;
}

TEST(ClapStateCheck, RefusesWhatIsNotAWholeKrakleState) {
    const std::string whole = Blob(Saved());
    Fields missing = Saved();
    missing.erase(missing.begin() + 9, missing.begin() + 11);  // no seed
    Fields twice = Saved();
    twice.insert(twice.begin() + 3, {"gain", "0.25"});
    Fields unknown = Saved();
    unknown.insert(unknown.begin() + 3, {"size", "0.8"});
    Fields states = Saved();
    states.insert(states.begin() + 2, {"__dpf_state_begin__", "key", "value", "__dpf_state_end__"});
    Fields no_program = Saved();
    no_program.erase(no_program.begin(), no_program.begin() + 2);
    Fields program = Saved();
    program[1] = "5";
    struct Case {
        const char* what;
        std::string blob;
    } cases[] = {
        {"no bytes", ""},
        {"the terminator alone", std::string("\xfe\0", 2)},
        {"half a state", whole.substr(0, whole.size() / 2)},
        {"no terminator", whole.substr(0, whole.size() - 2)},
        {"a byte after the terminator", whole + "x"},
        {"another state after it", whole + whole},
        {"a foreign plug-in's", "<?xml version=\"1.0\"?><preset plugin=\"another.vendor.reverb\" size=\"0.8\"/>"},
        {"a parameter missing", Blob(missing)},
        {"a parameter twice", Blob(twice)},
        {"an unknown key", Blob(unknown)},
        {"a state section (Krakle has none)", Blob(states)},
        {"no program", Blob(no_program)},
        {"a program past the presets", Blob(program)},
        {"an empty field", Blob(With("gain", ""))},
        {"nan", Blob(With("gain", "nan"))},
        {"inf", Blob(With("level", "inf"))},
        {"beyond a double", Blob(With("level", "-1e999"))},
        {"a comma for the point", Blob(With("gain", "0,5"))},
        {"a leading space", Blob(With("gain", " 0.5"))},
        {"hexadecimal", Blob(With("gain", "0x1p-1"))},
        {"a trailing letter", Blob(With("gain", "0.5f"))},
        {"above the range", Blob(With("sparse", "1.6"))},
        {"below the range", Blob(With("level", "-61"))},
        {"a fraction for an integer", Blob(With("seed", "1.5"))},
        {"a negative seed", Blob(With("seed", "-1"))},
        {"a seed past the largest", Blob(With("seed", "16777217"))},
        {"an integer atoi would overflow", Blob(With("seed", "99999999999"))},
        {"a toggle of 2", Blob(With("follow", "2"))},
    };
    for (const Case& c : cases) EXPECT_FALSE(Check(c.blob)) << c.what;
}

// A host's stream over bytes: read hands out at most chunk bytes a call
// (all of them when 0), fails with -1 once error_at bytes are read, or
// (endless) never ends.
struct HostStream {
    std::string bytes;
    size_t chunk = 0, error_at = std::string::npos, read = 0;
    bool endless = false, overfill = false;
    clap_istream_t stream{this, Read};

    static int64_t Read(const clap_istream_t* stream, void* buffer, uint64_t size) {
        auto* self = static_cast<HostStream*>(stream->ctx);
        if (self->endless) {
            std::memset(buffer, 'x', static_cast<size_t>(size));
            self->read += static_cast<size_t>(size);
            return static_cast<int64_t>(size);
        }
        if (self->read >= self->error_at) return -1;
        if (self->overfill) return static_cast<int64_t>(size) + 1;
        size_t count = std::min(static_cast<size_t>(size), self->bytes.size() - self->read);
        if (self->chunk) count = std::min(count, self->chunk);
        std::memcpy(buffer, self->bytes.data() + self->read, count);
        self->read += count;
        return static_cast<int64_t>(count);
    }
};

// DPF's loader as the check sees it: what it was handed, and its answer.
struct FakeDpf {
    static std::string handed;
    static int calls;
    static bool answer;
    static bool Load(const clap_plugin_t*, const clap_istream_t* stream) {
        ++calls;
        handed.clear();
        char buffer[7];  // small reads, as a loader may make them
        for (int64_t n; (n = stream->read(stream, buffer, sizeof buffer)) > 0;) handed.append(buffer, size_t(n));
        return answer;
    }
    static bool Save(const clap_plugin_t*, const clap_ostream_t*) { return false; }
};
std::string FakeDpf::handed;
int FakeDpf::calls = 0;
bool FakeDpf::answer = true;

bool Load(HostStream& host) {
    static const clap_plugin_state_t dpf_state = {FakeDpf::Save, FakeDpf::Load};
    FakeDpf::calls = 0;
    FakeDpf::handed.clear();
    return krakle_dpf::LoadCheckedState(dpf_state, nullptr, &host.stream);
}

TEST(ClapStateLoad, HandsDpfTheWholeStateAndItsAnswer) {
    for (bool answer : {true, false}) {
        HostStream host;
        host.bytes = Blob(Saved());
        host.chunk = 1;  // a host may hand the bytes one at a time
        FakeDpf::answer = answer;
        EXPECT_EQ(Load(host), answer);
        EXPECT_EQ(FakeDpf::calls, 1);
        EXPECT_EQ(FakeDpf::handed, host.bytes);
    }
    FakeDpf::answer = true;
}

TEST(ClapStateLoad, RefusesWithoutCallingDpf) {
    HostStream bad;
    bad.bytes = Blob(With("gain", "nan"));
    HostStream error;
    error.bytes = Blob(Saved());
    error.chunk = 16;
    error.error_at = 32;
    HostStream endless;
    endless.endless = true;
    HostStream overfill;
    overfill.bytes = Blob(Saved());
    overfill.overfill = true;
    HostStream large;  // a whole state padded out past the bound
    large.bytes = std::string(krakle_dpf::kMaxStateBytes, '\0') + Blob(Saved());
    struct Case {
        const char* what;
        HostStream* host;
    } cases[] = {{"a blob that fails the check", &bad},
                 {"a read error", &error},
                 {"a stream without end", &endless},
                 {"more bytes than asked for", &overfill},
                 {"more than a state holds", &large}};
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(*c.host)) << c.what;
        EXPECT_EQ(FakeDpf::calls, 0) << c.what;
    }
    EXPECT_LE(endless.read, krakle_dpf::kMaxStateBytes + 1) << "read past the bound";
    static const clap_plugin_state_t dpf_state = {FakeDpf::Save, FakeDpf::Load};
    EXPECT_FALSE(krakle_dpf::LoadCheckedState(dpf_state, nullptr, nullptr));
}

}  // namespace
