#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_replacement.h"

namespace vistrel {

// A single-byte text file written whole, every line ended with CR LF. It replaces the file of
// its name only when it is closed complete (base/file_replacement.h); a file that is released
// without close(), as when an error ends a command, leaves the old one as it was. Output is
// buffered; every system write is checked and a failure raises the input/output error for the
// system's error number, naming the file.
class output_text_file {
  public:
    output_text_file() = default;
    ~output_text_file();
    output_text_file(const output_text_file&) = delete;
    output_text_file& operator=(const output_text_file&) = delete;

    void open(const std::string& name);
    bool is_open() const { return fd_ >= 0; }
    void write(std::string_view text);
    void write(char c);
    void write_integer(int64_t value);
    void end_line();  // CR LF
    void close();     // flushes and puts the file in place; a failure raises the error

  private:
    void flush();

    file_replacement replacement_;
    std::string name_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Reads a whole file into `bytes` (reusing its storage). Opening or reading failures raise the
// input/output error for the system's error number ("File not found" for a missing file),
// naming the file.
void read_whole_file(const std::string& name, std::vector<char>& bytes);

// Writes `bytes` as the whole of the file `name`, replacing it only when complete.
void write_whole_file(const std::string& name, std::string_view bytes);

}  // namespace vistrel
