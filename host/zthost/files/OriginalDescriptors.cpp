#include "OriginalDescriptors.h"

#include <atomic>
#include <bitset>

#include "SystemFiles.h"

namespace zthost {
namespace {

// -2: not moved.
std::atomic<int> g_moved[3] = {{-2}, {-2}, {-2}};

// Descriptors 3 and up open at the start, once recorded; a descriptor past
// the last one noted counts as closed.
constexpr int kNoted = 4096;
std::bitset<kNoted> g_open_at_start;
std::atomic<bool> g_recorded{false};

}  // namespace

void RecordStartDescriptors() {
    for (int fd = 3; fd < kNoted; ++fd) g_open_at_start[static_cast<size_t>(fd)] = sys::IsOpenDescriptor(fd);
    g_recorded.store(true);
}

void KeepOriginalDescriptor(int standard, int moved_to) {
    if (standard >= 0 && standard < 3) g_moved[standard].store(moved_to);
}

int OriginalDescriptor(int fd) {
    if (fd < 0) return fd;
    if (fd >= 3) {
        if (!g_recorded.load()) return fd;
        return fd < kNoted && g_open_at_start[static_cast<size_t>(fd)] ? fd : -1;
    }
    const int moved = g_moved[fd].load();
    return moved == -2 ? fd : moved;
}

}  // namespace zthost
