/*
 * Turns the reason why a path is no regular file into a ZthostError, and counts both FIFOs and
 * sockets as pipes.
 */
#include "InputFile.h"

#include "RegularFile.h"
#include "SystemFiles.h"
#include "ZthostError.h"

namespace zthost {

void RequireRegularFile(const std::string& path, const std::string& what) {
    const std::string reason = NotRegularFileReason(path, what, "zthost");
    if (!reason.empty()) throw ZthostError(reason);
}

bool IsPipe(const std::string& path) {
    const sys::FileKind kind = sys::KindOf(path);
    return kind == sys::FileKind::Fifo || kind == sys::FileKind::Socket;
}

}  // namespace zthost
