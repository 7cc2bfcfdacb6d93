// What kind of binary a file is, from its first bytes, for telling a user who
// gives a tool a library built for another platform what it is.
#ifndef HOST_TESTHOST_LIBRARYFORMAT_H
#define HOST_TESTHOST_LIBRARYFORMAT_H

#include <string>

namespace testhost {

// "a Windows DLL", "a 32-bit shared object", "a 64-bit Windows DLL" and the
// like when the file is one that this program cannot load; empty for a
// library of its own kind, for other files and for unreadable ones.
std::string ForeignLibraryKind(const std::string& path);

// What this program loads, e.g. "64-bit shared objects".
std::string NativeLibraryKind();

// The sentence a tool gives instead of the loader's own reason ("invalid ELF
// header", "wrong ELF class") when path is such a foreign file: its name,
// what it is, what program ("zthost") loads. Empty for any other file.
std::string ForeignLibraryExplanation(const std::string& path, const std::string& program);

}  // namespace testhost

#endif
