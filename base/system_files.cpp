// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/system_files.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/path_walk.h"

namespace vistrel {

namespace {

bool sticky_and_open_to_all(const struct stat& folder) {
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// The kernel's rule for protected symbolic links (fs.protected_symlinks = 1): a link in a
// folder that is sticky and that anyone may write is followed only when it is the follower's
// own or belongs to the folder's owner, so that no other user of /tmp can send a read or a
// write where it pleases.
bool may_follow(const struct stat& folder, const struct stat& link) {
    return link.st_uid == ::geteuid() || !sticky_and_open_to_all(folder) ||
           folder.st_uid == link.st_uid;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder == ".") return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The parts of a path to walk, the next one last; "" and "." are none.
void push_parts(const std::string& path, std::vector<std::string>& rest) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

// How long a run waits for the program that writes to a FIFO of the user's own.
constexpr int fifo_wait_ms = 10000;

// Waits for a FIFO's first bytes (or its writer's end); false when none come in time.
bool wait_for_writer(int fd) {
    pollfd ready{fd, POLLIN, 0};
    for (int left = fifo_wait_ms, step = 100; left > 0; left -= step) {
        const int result = ::poll(&ready, 1, step);
        if (result > 0) return true;
        if (result < 0 && errno != EINTR) return true;  // the read says what is wrong
    }
    return false;
}

}  // namespace

int walk_path(const std::string& name, bool follow_last, walked_path& out) {
    out = walked_path{};
    if (name.empty()) return ENOENT;
    struct folder_walked {
        std::string path;
        struct stat status;
    };
    std::vector<folder_walked> folders(1);
    folders[0].path.assign(1, name[0] == '/' ? '/' : '.');
    if (::stat(folders[0].path.c_str(), &folders[0].status) != 0) return errno;
    std::vector<std::string> rest;
    push_parts(name, rest);
    const uid_t user = ::geteuid();
    for (int hops = 0; !rest.empty();) {
        const std::string part = rest.back();
        rest.pop_back();
        const folder_walked& here = folders.back();
        if (part == "..") {
            const std::string& at = here.path;
            const bool above_start =
                at == ".." || (at.size() > 2 && at.compare(at.size() - 3, 3, "/..") == 0);
            if (folders.size() > 1 && !above_start) {
                folders.pop_back();
            } else if (at != "/") {
                folder_walked up{joined(at, ".."), {}};
                if (::stat(up.path.c_str(), &up.status) != 0) return errno;
                folders.push_back(up);
            }
            continue;
        }
        const std::string path = joined(here.path, part);
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT || !rest.empty()) return errno;
            out.path = path;
            out.folder = here.path;
            out.folder_status = here.status;
            out.last = part;
            return 0;
        }
        const bool last = rest.empty();
        if (S_ISLNK(status.st_mode) && (!last || follow_last)) {
            if (++hops > 40) return ELOOP;
            if (!may_follow(here.status, status)) return EACCES;
            if (status.st_uid != user && status.st_uid != 0) out.links_trusted = false;
            char target[PATH_MAX];
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
            if (length < 0) return errno;
            target[length] = '\0';
            const std::string next =
                target[0] == '/' ? std::string(target) : joined(here.path, target);
            struct stat there;
            if (last && ::lstat(next.c_str(), &there) != 0 && errno == ENOENT &&
                ::stat(path.c_str(), &there) == 0) {
                // A link that only the kernel follows: the file is opened through it.
                out.path = path;
                out.folder = here.path;
                out.folder_status = here.status;
                out.last = part;
                out.last_status = there;
                out.exists = true;
                out.through_kernel = true;
                return 0;
            }
            if (target[0] == '/') {
                folders.resize(1);
                folders[0].path.assign(1, '/');
                if (::stat("/", &folders[0].status) != 0) return errno;
            }
            push_parts(target, rest);
            continue;
        }
        if (last) {
            out.path = path;
            out.folder = here.path;
            out.folder_status = here.status;
            out.last = part;
            out.last_status = status;
            out.exists = true;
            return 0;
        }
        if (!S_ISDIR(status.st_mode)) return ENOTDIR;
        folders.push_back({path, status});
    }
    // The name ends at a folder itself ("/", ".", "..", "a/b/..").
    out.path = folders.back().path;
    out.folder = out.path;
    out.folder_status = folders.back().status;
    out.last_status = folders.back().status;
    out.exists = true;
    return 0;
}

bool refused_special_file(const struct stat& folder, const struct stat& file) {
    const bool special = S_ISFIFO(file.st_mode) || S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode);
    return special && sticky_and_open_to_all(folder) && file.st_uid != ::geteuid() &&
           file.st_uid != folder.st_uid;
}

int open_for_reading(const std::string& name) {
    for (int attempt = 0;; ++attempt) {
        walked_path walked;
        if (const int failure = walk_path(name, true, walked)) {
            errno = failure;
            return -1;
        }
        if (!walked.exists) {
            errno = ENOENT;
            return -1;
        }
        if (refused_special_file(walked.folder_status, walked.last_status)) {
            errno = EACCES;
            return -1;
        }
        // Without blocking: a FIFO opens at once, whether a program writes to it or not.
        const int fd = ::open(walked.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                       (walked.through_kernel ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            if (errno == ELOOP) errno = EACCES;  // made a link since it was walked
            return -1;
        }
        struct stat status;
        if (::fstat(fd, &status) != 0 || !same_file(status, walked.last_status)) {
            // The file changed since the walk: walked again, or refused.
            ::close(fd);
            if (attempt < 2) continue;
            errno = EACCES;
            return -1;
        }
        if (S_ISFIFO(status.st_mode) && !wait_for_writer(fd)) {
            ::close(fd);
            errno = ETIME;
            return -1;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return fd;
    }
}

bool file_exists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

std::string full_path(const std::string& path) {
    std::string joined = path;
    if (path.empty() || path[0] != '/') {
        std::error_code failed;
        const std::filesystem::path here = std::filesystem::current_path(failed);
        if (failed) return path;
        joined = here.string() + "/" + path;
    }
    std::string result;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string_view part(joined.data() + start, end - start);
        if (!part.empty() && part != ".") {
            result += '/';
            result += part;
        }
        start = end + 1;
    }
    return result.empty() ? "/" : result;
}

// The folder is reached by the walk's rule for links, as every name read or written is.
int change_folder(const std::string& name) {
    walked_path walked;
    if (const int failure = walk_path(name, true, walked)) return failure;
    return ::chdir(name.c_str()) == 0 ? 0 : errno;
}

int make_folder(const std::string& name) { return ::mkdir(name.c_str(), 0777) == 0 ? 0 : errno; }

bool remove_folder(const std::string& name) { return ::rmdir(name.c_str()) == 0; }

std::string file_name_key(const std::string& name) { return name; }

}  // namespace vistrel
