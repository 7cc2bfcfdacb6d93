#include "FileIdentity.h"

#include <filesystem>

#include "OriginalDescriptors.h"
#include "SystemFiles.h"

namespace zthost {

bool FileIdentity::SameAs(const FileIdentity& other) const {
    if (exists && other.exists) return device == other.device && inode == other.inode;
    return !resolved.empty() && resolved == other.resolved;
}

bool FollowLinks(const std::string& path, std::string& target) {
    // As many links as the kernel itself follows in one lookup.
    constexpr int kMostLinks = 40;
    std::string current = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        std::string link;
        if (!sys::ReadLink(current, link)) {  // no link, or gone in between: write where it was
            target = current;
            return true;
        }
        const std::filesystem::path folder = std::filesystem::path(current).parent_path();
        current = link.front() == '/' || folder.empty() ? link : (folder / link).string();
    }
    target = path;
    return false;
}

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    // A descriptor's path is the file open there when the process started.
    const int named = sys::DescriptorNamed(path);
    if (named >= 0) {
        identity.exists = sys::DescriptorDeviceAndIndex(OriginalDescriptor(named), identity.device, identity.inode);
        identity.resolved = "descriptor " + std::to_string(named);
        return identity;
    }
    if (sys::DeviceAndIndex(path, identity.device, identity.inode)) {
        identity.exists = true;
        identity.resolved = sys::RealPath(path);
        return identity;
    }
    // Not there (yet): where its links lead, that folder resolved, and the name.
    std::string target;
    FollowLinks(path, target);
    const std::filesystem::path whole(target);
    const std::string parent = whole.has_parent_path() ? whole.parent_path().string() : std::string(".");
    const std::string folder = sys::RealPath(parent);
    if (!folder.empty()) identity.resolved = folder + "/" + whole.filename().string();
    return identity;
}

}  // namespace zthost
