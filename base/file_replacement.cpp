#include "base/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/error.h"

namespace vistrel {
namespace {

// ---------------------------------------------------------------------------------------
// The names of the named new files that exist at this moment, for the signal handler to
// remove. Fixed storage, so that the handler neither allocates nor locks.

constexpr int slot_count = 64;
constexpr int slot_free = 0, slot_filling = 1, slot_held = 2;

struct temp_slot {
    std::atomic<int> state{slot_free};
    char path[PATH_MAX];
};
temp_slot temp_slots[slot_count];

constexpr int cleaned_signals[2] = {SIGINT, SIGTERM};

extern "C" void remove_temporaries(int signal_number) {
    for (temp_slot& slot : temp_slots) {
        if (slot.state.load() == slot_held) ::unlink(slot.path);
    }
    // Then the signal does what it did before: SA_RESETHAND put that back.
    ::raise(signal_number);
}

void install_handlers() {
    for (int i = 0; i < 2; ++i) {
        struct sigaction current {};
        if (::sigaction(cleaned_signals[i], nullptr, &current) != 0) continue;
        // A signal the process ignores or handles itself is left to it.
        if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
        struct sigaction action {};
        action.sa_handler = remove_temporaries;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(cleaned_signals[i], &action, nullptr);
    }
}

int hold_name(const std::string& path) {
    static std::once_flag installed;
    std::call_once(installed, install_handlers);
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < slot_count; ++i) {
        int expected = slot_free;
        if (temp_slots[i].state.compare_exchange_strong(expected, slot_filling)) {
            std::memcpy(temp_slots[i].path, path.c_str(), path.size() + 1);
            temp_slots[i].state.store(slot_held);
            return i;
        }
    }
    return -1;  // more files at once than slots: that one is removed on failures only
}

void release_name(int& slot) {
    if (slot >= 0) temp_slots[slot].state.store(slot_free);
    slot = -1;
}

// Holds SIGINT and SIGTERM back while a name is made and registered, so that a signal never
// finds a file of ours that it does not know, nor removes a name that turned out not to be ours.
class cleaned_signals_held {
  public:
    cleaned_signals_held() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : cleaned_signals) sigaddset(&held, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~cleaned_signals_held() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    cleaned_signals_held(const cleaned_signals_held&) = delete;
    cleaned_signals_held& operator=(const cleaned_signals_held&) = delete;

  private:
    sigset_t previous_;
};

// ---------------------------------------------------------------------------------------

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a chain of symbolic links ends, even when its last target does not exist yet.
std::string follow_links(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) return path;
        target[length] = '\0';
        if (target[0] == '/') {
            path = target;
        } else {
            const std::string folder = folder_of(path);
            path = (path.find('/') == std::string::npos ? std::string() : folder + "/") + target;
        }
    }
    return path;  // a loop: opening it reports that
}

// A hidden name in the folder of `target` that no file has yet: ".NAME.XXXXXX".
std::string candidate_name(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mix = static_cast<unsigned long long>(::getpid()) * 1000003u ^
                             static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(counter++) << 20) ^ attempt;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += letters[mix % 36];
        mix /= 36;
    }
    const std::string folder = folder_of(target);
    const std::string prefix = target.find('/') == std::string::npos ? "" : folder + "/";
    return prefix + "." + base_of(target) + "." + suffix;
}

bool folder_refuses_new_files(int errno_value) {
    return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

bool no_unnamed_files(int errno_value) {
    // EISDIR: kernels older than the flag take it for a plain O_DIRECTORY open.
    return errno_value == EOPNOTSUPP || errno_value == EISDIR || errno_value == EINVAL;
}

[[noreturn]] void fail(int errno_value, const std::string& name) {
    throw io_error_from_errno(errno_value).concerning_file(name);
}

// Whether the sticky folder (such as /tmp) refuses to let this process rename over `old`:
// only the folder's owner, the file's owner or a privileged process may.
bool keeps_others_files(const std::string& folder, const struct stat& old) {
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & S_ISVTX) == 0) return false;
    const uid_t user = ::geteuid();
    return user != 0 && status.st_uid != user && old.st_uid != user;
}

// The old file's owner and permissions, where the process may set them.
void take_over(int fd, const struct stat& old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // Only a privileged process may give a file away; its group may still be one of ours.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

int file_replacement::begin(const std::string& name) {
    abandon();
    name_ = name;
    target_ = follow_links(name);

    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    way_ = way::in_place;
    if (exists ? S_ISREG(old.st_mode) : errno == ENOENT) {
        // A file that may not be written is refused as before, though a new one could be.
        if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            fail(errno, name);
        // A sticky folder (such as /tmp) lets only its owner or the file's rename over the
        // file: such a file is written in place, as any file that may be written could be.
        const std::string folder = folder_of(target_);
        if (!(exists && keeps_others_files(folder, old))) begin_new_file(folder, exists, old);
    }
    if (way_ == way::in_place) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            way_ = way::none;
            fail(errno, name);
        }
        fd_ = fd;
    }
    return fd_;
}

// Opens the new file beside the old one: unnamed where the file system can, else under a
// hidden name; in a folder that refuses new files nothing is opened (the file is then
// written in place).
void file_replacement::begin_new_file(const std::string& folder, bool exists,
                                      const struct stat& old) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        way_ = way::unnamed;
        fd_ = fd;
    } else if (no_unnamed_files(errno)) {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = candidate_name(target_, attempt);
            cleaned_signals_held held;
            const int named =
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (named >= 0) {
                temp_ = candidate;
                slot_ = hold_name(temp_);
                way_ = way::named;
                fd_ = named;
                break;
            }
            if (errno == EEXIST) continue;
            if (!folder_refuses_new_files(errno)) fail(errno, name_);
            break;
        }
    } else if (!folder_refuses_new_files(errno)) {
        fail(errno, name_);
    }
    if (fd_ >= 0 && exists) take_over(fd_, old);
}

void file_replacement::link_unnamed_file() {
    // The descriptor's name in /proc links it in without privileges (AT_EMPTY_PATH needs
    // them); the new name is a hidden one, renamed over the old file at once.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = candidate_name(target_, attempt);
        cleaned_signals_held held;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            slot_ = hold_name(candidate);
            temp_ = candidate;
            return;
        }
        const int reason = errno;
        if (reason == ENOENT &&
            ::linkat(fd_, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0) {
            slot_ = hold_name(candidate);
            temp_ = candidate;
            return;
        }
        if (reason != EEXIST) fail(reason, name_);
    }
    fail(EEXIST, name_);
}

void file_replacement::commit() {
    if (way_ == way::none) return;
    const int fd = fd_;
    try {
        if (way_ != way::in_place) {
            if (::fsync(fd) != 0) fail(errno, name_);
            if (way_ == way::unnamed) link_unnamed_file();
        }
        fd_ = -1;
        // Linux releases the descriptor even when close is interrupted, so EINTR is no failure.
        if (::close(fd) != 0 && errno != EINTR) fail(errno, name_);
        if (way_ != way::in_place) {
            if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno, name_);
            temp_.clear();
            release_name(slot_);
            // The rename itself reaches the disk with the folder.
            const int folder =
                ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                (void)::fsync(folder);
                ::close(folder);
            }
        }
    } catch (const error&) {
        abandon();
        throw;
    }
    way_ = way::none;
}

void file_replacement::abandon() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    release_name(slot_);
    way_ = way::none;
}

}  // namespace vistrel
