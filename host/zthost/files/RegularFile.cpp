/*
 * Checks what a path names before a tool opens it, and keeps descriptors 0 to 2 occupied. The two
 * functions are independent; the second belongs before the first open of a program.
 */
#include "RegularFile.h"

#include "SystemFiles.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zthost {

std::string NotRegularFileReason(const std::string& path, const std::string& what, const std::string& program) {
    const sys::FileKind kind = sys::KindOf(path);
    if (kind == sys::FileKind::Regular || kind == sys::FileKind::Missing) return std::string();
    return path + ": " + what + " must be a regular file; this is " + sys::KindName(kind) +
           (kind == sys::FileKind::Fifo || kind == sys::FileKind::Socket
                ? ", which " + program + " does not wait on (save what it carries to a file first)"
                : std::string());
}

void FillClosedStandardDescriptors(bool closed[3]) {
    for (int fd = 0; fd < 3; ++fd) closed[fd] = false;
#ifndef _WIN32
    // All three are tested before any is filled, so closed keeps the state found on entry.
    for (int fd = 0; fd < 3; ++fd) closed[fd] = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    // In order: /dev/null takes the lowest free number, the closed one.
    for (int fd = 0; fd < 3; ++fd) {
        if (!closed[fd]) continue;
        // With only 1 closed, open returns 1 itself; any other number is copied to fd and closed.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
#endif
}

}  // namespace zthost
