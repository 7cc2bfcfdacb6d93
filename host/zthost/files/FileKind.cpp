// The kinds of file, named for messages (SystemFiles.h).
#include "SystemFiles.h"

namespace zthost {
namespace sys {

// Gives each FileKind a noun phrase that fits into a sentence, such as "this is a folder". The
// texts are string literals, so callers never free them. Other and any unlisted value share the
// last text.
const char* KindName(FileKind kind) {
    switch (kind) {
    case FileKind::Missing: return "no file";
    case FileKind::Regular: return "a regular file";
    case FileKind::Directory: return "a folder";
    case FileKind::Fifo: return "a FIFO (named pipe) or a pipe";
    case FileKind::CharacterDevice: return "a character device (a terminal, /dev/zero, ...)";
    case FileKind::BlockDevice: return "a block device";
    case FileKind::Socket: return "a socket";
    case FileKind::Other:
    default: return "no regular file";
    }
}

}  // namespace sys
}  // namespace zthost
