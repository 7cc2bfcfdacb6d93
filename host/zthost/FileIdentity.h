// Which file a path names, for refusing outputs that would overwrite an input
// or each other: the device and inode of an existing file (so links, "./a"
// and "/dir/a" are recognised as one), the resolved path of one that does not
// exist yet (its folder's real path and its name).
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

}  // namespace zthost

#endif
