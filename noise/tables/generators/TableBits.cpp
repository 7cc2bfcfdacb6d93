// krakle_table_bits: the tangent and arctangent tables as this build makes
// them with the platform's tan and atan, written out as the C++ header of bit
// patterns that every format but the modular host's module compiles in
// (noise/tables/GlibcTables.h), so that a format plays the samples Linux
// x86-64 gives on every system, whatever its C library's tan and atan.
//
//   krakle_table_bits --check FILE   exit 0 when FILE is exactly what this
//                                    build's tables give, 1 (naming the first
//                                    entry that differs) when not
//   krakle_table_bits --write FILE   write it (whole, through a file beside
//                                    it renamed into place)
//
// Built and run on Linux x86-64 only: there the tables come from glibc.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "noise/LookupTables.h"
#include "noise/math/NoiseBits.h"
#include "noise/tables/generators/WholeFile.h"

namespace {

constexpr int kAtanCount = lookup::kAtanLastIndex + 1;

void WriteArray(std::ostringstream& out, const char* name, const double* table, int count) {
    out << "constexpr uint64_t " << name << "[" << count << "] = {\n";
    for (int i = 0; i < count; ++i) {
        char word[32];
        std::snprintf(word, sizeof word, "0x%016" PRIx64 "u,", noise::BitsOf(table[i]));
        out << (i % 4 == 0 ? "    " : " ") << word << (i % 4 == 3 || i == count - 1 ? "\n" : "");
    }
    out << "};\n";
}

std::string Header() {
    EnsureLookupTables();
    std::ostringstream out;
    out << "// The tangent and arctangent tables as Linux x86-64 builds them with glibc's\n"
           "// tan and atan, entry by entry as bit patterns: the tables of every format\n"
           "// but the modular host's module, in place of the system's own. Written by\n"
           "// krakle_table_bits --write on Linux x86-64; the native tests run\n"
           "// krakle_table_bits --check on it, so it cannot drift from what glibc gives.\n"
           "#ifndef KRAKLE_NOISE_TABLES_GLIBCTABLES_H\n"
           "#define KRAKLE_NOISE_TABLES_GLIBCTABLES_H\n\n"
           "#include <cstdint>\n\n"
           "namespace glibc_tables {\n\n";
    out << "constexpr int kTanCount = " << TanTableLast + 1 << ";\n";
    out << "constexpr int kAtanCount = " << kAtanCount << ";\n\n";
    WriteArray(out, "kTan", TanTable, TanTableLast + 1);
    out << "\n";
    WriteArray(out, "kAtan", AtanTable, kAtanCount);
    out << "\n}  // namespace glibc_tables\n\n#endif\n";
    return out.str();
}

int Check(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "krakle_table_bits: cannot read %s\n", path);
        return 2;
    }
    const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string want = Header();
    if (have == want) {
        std::printf("%s: every entry is what this build's tan and atan give\n", path);
        return 0;
    }
    size_t at = 0;
    while (at < have.size() && at < want.size() && have[at] == want[at]) ++at;
    const size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line_start == std::string::npos ? 0 : line_start + 1;
    const size_t to = want.find('\n', at);
    std::fprintf(stderr, "%s differs from this build's tables; first differing line should read:\n%s\n", path,
                 want.substr(from, to == std::string::npos ? std::string::npos : to - from).c_str());
    return 1;
}

int Write(const char* path) { return WriteWholeFile("krakle_table_bits", path, Header()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return Check(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return Write(argv[2]);
    std::fprintf(stderr, "usage: krakle_table_bits --check FILE | --write FILE\n");
    return 2;
}
