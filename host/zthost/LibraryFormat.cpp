/*
 * Recognises a library built for another platform from its first eight bytes, without loading it.
 */
#include "LibraryFormat.h"

#include <fstream>

namespace zthost {
namespace {

// Pointer size stands for the program's own class: 8 bytes make 64 bits.
constexpr int kOwnBits = static_cast<int>(sizeof(void*) * 8);

}  // namespace

std::string NativeLibraryKind() { return std::to_string(kOwnBits) + "-bit shared objects"; }

std::string ForeignLibraryKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[8] = {};
    // A missing file and one shorter than eight bytes both end here, with no verdict.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::string();
    if (head[0] == 'M' && head[1] == 'Z') return "a Windows DLL";
    if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        // EI_CLASS: 1 for 32-bit, 2 for 64-bit objects.
        const int bits = head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
        if (bits != 0 && bits != kOwnBits) return "a " + std::to_string(bits) + "-bit shared object";
        return std::string();
    }
    return std::string();
}

}  // namespace zthost
