/*
 * Decides whether two paths name one file, whether or not that file exists yet. IdentityOf asks
 * the system for the device and file number, and falls back to FollowLinks and RealPath when there
 * is no file to ask about. SameAs then compares the numbers or the resolved paths, depending on
 * what both sides have. An identity is a snapshot: creating, moving or replacing the file
 * afterwards does not update it.
 */
#include "FileIdentity.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zthost {
namespace {

std::string RealPath(const std::string& path) {
#ifdef _WIN32
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? std::string() : real.string();
#else
    // With a null buffer realpath allocates the result itself, which is why it is copied and then
    // freed here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string text(real);
    std::free(real);
    return text;
#endif
}

}  // namespace

bool FileIdentity::SameAs(const FileIdentity& other) const {
    // Two existing files are compared by number alone, so hard links with different paths match.
    // Otherwise the resolved paths decide, and an empty one matches nothing, not even another
    // empty one.
    if (exists && other.exists) return device == other.device && inode == other.inode;
    return !resolved.empty() && resolved == other.resolved;
}

bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
#ifndef _WIN32
    // As many links as the kernel itself follows in one lookup.
    constexpr int kMostLinks = 40;
    std::string current = path;
    // The 41 passes follow up to 40 links; the last pass only finds out whether the 40th link led
    // to something that is not a link.
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat status {};
        // A failing lstat also ends the chain, so a dangling link yields the missing file it
        // points to.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            target = current;
            return true;
        }
        // The extra byte shows truncation: readlink cuts silently, so a completely full buffer may
        // lack the end and is doubled.
        std::vector<char> text(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        ssize_t length = 0;
        while ((length = ::readlink(current.c_str(), text.data(), text.size())) >= 0 &&
               static_cast<size_t>(length) == text.size())
            text.resize(text.size() * 2);
        if (length <= 0) {  // gone in between: write where it was
            target = current;
            return true;
        }
        const std::string link(text.data(), static_cast<size_t>(length));
        const std::filesystem::path folder = std::filesystem::path(current).parent_path();
        // A link /data/out.wav holding "b.wav" leads to /data/b.wav, not to b.wav in the working
        // directory.
        current = link.front() == '/' || folder.empty() ? link : (folder / link).string();
    }
    return false;
#else
    return true;
#endif
}

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
#ifdef _WIN32
    // The volume and the file's index on it: Windows has no inode in stat.
    HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information {};
        const bool known = ::GetFileInformationByHandle(file, &information) != 0;
        ::CloseHandle(file);
        if (known) {
            identity.exists = true;
            identity.device = information.dwVolumeSerialNumber;
            identity.inode = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
            identity.resolved = RealPath(path);
            return identity;
        }
    }
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = static_cast<uint64_t>(status.st_dev);
        identity.inode = static_cast<uint64_t>(status.st_ino);
        identity.resolved = RealPath(path);
        return identity;
    }
#endif
    // Not there (yet): where its links lead, that folder resolved, and the name.
    std::string target;
    // The result can be ignored: for an endless chain target holds the path as given, which is
    // then resolved by its folder.
    FollowLinks(path, target);
    const std::filesystem::path whole(target);
    const std::string parent = whole.has_parent_path() ? whole.parent_path().string() : std::string(".");
    const std::string folder = RealPath(parent);
    // If the folder does not exist either, resolved stays empty and SameAs finds no match.
    if (!folder.empty()) identity.resolved = folder + "/" + whole.filename().string();
    return identity;
}

}  // namespace zthost
