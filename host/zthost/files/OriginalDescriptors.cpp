#include "OriginalDescriptors.h"

#include <atomic>

namespace zthost {
namespace {

// -2: not moved.
std::atomic<int> g_moved[3] = {{-2}, {-2}, {-2}};

}  // namespace

void KeepOriginalDescriptor(int standard, int moved_to) {
    if (standard >= 0 && standard < 3) g_moved[standard].store(moved_to);
}

int OriginalDescriptor(int fd) {
    if (fd < 0 || fd >= 3) return fd;
    const int moved = g_moved[fd].load();
    return moved == -2 ? fd : moved;
}

}  // namespace zthost
