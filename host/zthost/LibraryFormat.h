// What kind of binary a file is, from its first bytes, for telling a user who
// gives zthost a library built for another platform what it is.
#ifndef ZTHOST_LIBRARYFORMAT_H
#define ZTHOST_LIBRARYFORMAT_H

#include <string>

namespace zthost {

// "a Windows DLL", "a 32-bit shared object" or "a 64-bit shared object" when
// the file is one that this program cannot load; empty for a library of its
// own kind, for other files and for unreadable ones.
std::string ForeignLibraryKind(const std::string& path);

// What this program loads, e.g. "64-bit shared objects".
std::string NativeLibraryKind();

}  // namespace zthost

#endif
