/*
 * Recognises Windows and ELF libraries by their leading bytes and compares system and word size
 * with those this program was compiled for. An empty string means no mismatch was established, and
 * ForeignLibraryExplanation passes it on so that the caller can keep the loader's own reason.
 */
#include "host/testhost/LibraryFormat.h"

#include <cstdint>
#include <fstream>

namespace testhost {
namespace {

constexpr int kOwnBits = static_cast<int>(sizeof(void*) * 8);

#if defined(_WIN32)
constexpr bool kOwnIsWindows = true;
#else
constexpr bool kOwnIsWindows = false;
#endif

// Reads up to four bytes, least significant first, whatever the byte order of this machine: 4C 01
// gives 0x014C.
uint32_t Little(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// 32 or 64 for a PE file of x86 or x86-64 code (from the COFF header's
// machine field), 0 when the header cannot be read or names another machine.
int PortableExecutableBits(std::ifstream& in) {
    unsigned char offset[4] = {}, header[6] = {};
    // The four bytes at 0x3C hold the file position of the PE header.
    if (!in.seekg(0x3C) || !in.read(reinterpret_cast<char*>(offset), sizeof offset)) return 0;
    if (!in.seekg(Little(offset, 4)) || !in.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
    if (header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) return 0;
    // The machine field follows the four signature bytes checked above.
    const uint32_t machine = Little(header + 4, 2);
    return machine == 0x014C ? 32 : machine == 0x8664 ? 64 : 0;
}

}  // namespace

std::string NativeLibraryKind() {
    return std::to_string(kOwnBits) + (kOwnIsWindows ? "-bit Windows DLLs" : "-bit shared objects");
}

std::string ForeignLibraryKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[8] = {};
    // A file shorter than eight bytes fails here and counts as unrecognised.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::string();
    if (head[0] == 'M' && head[1] == 'Z') {
        if (!kOwnIsWindows) return "a Windows DLL";
        // Reached only in a Windows build, where the system matches and only the word size can
        // differ.
        const int bits = PortableExecutableBits(in);
        // A size of 0 means the header told nothing usable, so no claim is made about the file.
        if (bits != 0 && bits != kOwnBits) return "a " + std::to_string(bits) + "-bit Windows DLL";
        return std::string();
    }
    if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        // EI_CLASS: 1 for 32-bit, 2 for 64-bit objects.
        const int bits = head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
        if (kOwnIsWindows)
            return bits ? "a " + std::to_string(bits) + "-bit Linux shared object" : "a Linux shared object";
        // A 64-bit program given a class byte of 1 reports a 32-bit shared object; a class byte of
        // 2 yields the empty string.
        if (bits != 0 && bits != kOwnBits) return "a " + std::to_string(bits) + "-bit shared object";
        return std::string();
    }
    return std::string();
}

std::string ForeignLibraryExplanation(const std::string& path, const std::string& program) {
    const std::string foreign = ForeignLibraryKind(path);
    if (foreign.empty()) return std::string();
    return path + ": not a loadable plug-in library: it is " + foreign + ", and this " + program + " loads " +
           NativeLibraryKind() + " (build the plug-in for this platform, e.g. with the native preset)";
}

}  // namespace testhost
