// Which file a path names, for refusing outputs that would overwrite an input
// or each other: the device and inode of an existing file (so links, "./a"
// and "/dir/a" are recognised as one), the resolved path of one that does not
// exist yet (its links followed, its folder's real path and its name).
#ifndef ZTHOST_FILEIDENTITY_H
#define ZTHOST_FILEIDENTITY_H

#include <cstdint>
#include <string>

namespace zthost {

struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string resolved;  // the absolute path with every link resolved, as far as it exists

    bool SameAs(const FileIdentity& other) const;
};

FileIdentity IdentityOf(const std::string& path);

// The file that writing to path creates or replaces: path itself, or where
// the chain of symbolic links it starts leads (each relative link read
// against its own folder), also when the last link dangles. False for a chain
// that does not end (a loop, or more links than the system follows); target
// then holds the path as given. Without symbolic links (Windows) it is path.
bool FollowLinks(const std::string& path, std::string& target);

}  // namespace zthost

#endif
