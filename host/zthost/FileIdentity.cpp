#include "FileIdentity.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace zthost {
namespace {

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string text(real);
    std::free(real);
    return text;
}

}  // namespace

bool FileIdentity::SameAs(const FileIdentity& other) const {
    if (exists && other.exists) return device == other.device && inode == other.inode;
    return !resolved.empty() && resolved == other.resolved;
}

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = static_cast<uint64_t>(status.st_dev);
        identity.inode = static_cast<uint64_t>(status.st_ino);
        identity.resolved = RealPath(path);
        return identity;
    }
    // Not there (yet): its folder resolved, and its own name.
    const std::filesystem::path whole(path);
    const std::string parent = whole.has_parent_path() ? whole.parent_path().string() : std::string(".");
    const std::string folder = RealPath(parent);
    if (!folder.empty()) identity.resolved = folder + "/" + whole.filename().string();
    return identity;
}

}  // namespace zthost
