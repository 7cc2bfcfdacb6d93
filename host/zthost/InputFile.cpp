#include "InputFile.h"

#include "SystemFiles.h"
#include "ZthostError.h"

namespace zthost {

void RequireRegularFile(const std::string& path, const std::string& what) {
    const sys::FileKind kind = sys::KindOf(path);
    if (kind == sys::FileKind::Regular || kind == sys::FileKind::Missing) return;
    throw ZthostError(path + ": " + what + " must be a regular file; this is " + sys::KindName(kind) +
                      (kind == sys::FileKind::Fifo || kind == sys::FileKind::Socket
                           ? ", which zthost does not wait on (save what it carries to a file first)"
                           : ""));
}

bool IsPipe(const std::string& path) {
    const sys::FileKind kind = sys::KindOf(path);
    return kind == sys::FileKind::Fifo || kind == sys::FileKind::Socket;
}

}  // namespace zthost
