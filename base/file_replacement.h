#pragma once

#include <sys/stat.h>

#include <string>

namespace vistrel {

// How every file the program writes replaces the old one: only when it is complete. The new
// bytes go to a file of their own in the same folder, which is flushed to disk and renamed
// over the old name once it is written whole; a write given up leaves the old file exactly as
// it was, or no file where there was none, and no temporary file behind.
//
// On Linux the new file is an unnamed one (O_TMPFILE) and gets a name only when complete, so
// that not even a killed process leaves one; where the file system lacks that, a hidden named
// file is used, removed on every failure and on SIGINT and SIGTERM. The new file takes the old
// one's permissions, and its owner where the process may set it. An existing file that may not
// be written is refused ("File access denied"), a symbolic link keeps pointing where it did
// and its target is replaced, and a file that is not a regular one (a device, a pipe) or that
// lies in a folder that cannot take a new file (or, being sticky, keeps the old one from being
// renamed over) is written in place, as it always was.
class file_replacement {
  public:
    file_replacement() = default;
    ~file_replacement() { abandon(); }
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // Starts the new file for `name` and returns the descriptor to write it through. Errors
    // name the file.
    int begin(const std::string& name);
    // Puts the written file under its name; the descriptor is closed either way. A failure
    // gives the new file up and raises the error.
    void commit();
    // Gives the new file up, if one was begun; nothing under the name changes.
    void abandon() noexcept;

  private:
    enum class way { none, in_place, unnamed, named };

    void begin_new_file(const std::string& folder, bool exists, const struct stat& old);
    void link_unnamed_file();

    way way_ = way::none;
    int fd_ = -1;
    std::string name_;    // as the program named it, for messages
    std::string target_;  // the file replaced: the name, or where its links lead
    std::string temp_;    // the named new file, while it has a name of its own
    int slot_ = -1;       // its entry in the list of names removed on a signal
};

}  // namespace vistrel
