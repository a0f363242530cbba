#include "base/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/error.h"

namespace vistrel {

namespace {

constexpr std::size_t buffer_size = 64 * 1024;
constexpr int file_not_open = 103;  // the input/output code of a write to a closed file

// Writes all of `size` bytes, resuming after partial writes and interrupted calls.
void write_all(int fd, const char* data, std::size_t size, const std::string& name) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw io_error_from_errno(errno).concerning_file(name);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Closes the descriptor on every way out of read_whole_file.
struct descriptor {
    int fd;
    ~descriptor() { ::close(fd); }
};

}  // namespace

// A file never closed was not completed: the old one stays (file_replacement's destructor).
output_text_file::~output_text_file() = default;

void output_text_file::open(const std::string& name) {
    if (is_open()) close();
    name_ = name;
    fd_ = replacement_.begin(name);
    used_ = 0;
    if (buffer_.size() < buffer_size) buffer_.resize(buffer_size);
}

void output_text_file::write(std::string_view text) {
    if (fd_ < 0) throw io_error(file_not_open);
    if (text.size() > buffer_.size() - used_) {
        flush();
        if (text.size() >= buffer_.size()) {
            write_all(fd_, text.data(), text.size(), name_);
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void output_text_file::write(char c) {
    if (fd_ < 0) throw io_error(file_not_open);
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
}

void output_text_file::write_integer(int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void output_text_file::end_line() { write(std::string_view("\r\n", 2)); }

void output_text_file::flush() {
    if (fd_ < 0) throw io_error(file_not_open);
    if (used_ == 0) return;
    // The buffer is given up even when the write fails: a failed write is not retried.
    const std::size_t size = used_;
    used_ = 0;
    write_all(fd_, buffer_.data(), size, name_);
}

void output_text_file::close() {
    if (fd_ < 0) return;
    try {
        flush();
    } catch (const error&) {
        fd_ = -1;
        replacement_.abandon();
        throw;
    }
    fd_ = -1;
    replacement_.commit();
}

void write_whole_file(const std::string& name, std::string_view bytes) {
    output_text_file file;
    file.open(name);
    file.write(bytes);
    file.close();
}

namespace {

void read_file_into(const std::string& name, std::vector<char>& bytes) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw io_error_from_errno(errno);
    const descriptor guard{fd};

    struct stat status;
    if (::fstat(fd, &status) != 0) throw io_error_from_errno(errno);
    // A directory opens for reading on Linux; reading it is what fails, as access denied.
    if (S_ISDIR(status.st_mode)) throw io_error_from_errno(EISDIR);

    // The size from fstat sizes the storage once; files that report none (pipes, /proc)
    // or grow while read are still read to their end.
    std::size_t size = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    bytes.resize(size);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            char probe[4096];
            const ssize_t got = ::read(fd, probe, sizeof probe);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw io_error_from_errno(errno);
            }
            if (got == 0) break;
            bytes.insert(bytes.end(), probe, probe + got);
            filled += static_cast<std::size_t>(got);
            continue;
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw io_error_from_errno(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
}

}  // namespace

void read_whole_file(const std::string& name, std::vector<char>& bytes) {
    try {
        read_file_into(name, bytes);
    } catch (error& failure) {
        failure.concerning_file(name);
        throw;
    }
}

}  // namespace vistrel
