#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// A single-byte text file written whole: created or truncated on open, every line ended with
// CR LF. Output is buffered; every system write is checked and a failure raises the
// input/output error for the system's error number. The destructor closes the file quietly,
// so a file is closed also when an error ends a command.
class output_text_file {
  public:
    output_text_file() = default;
    ~output_text_file();
    output_text_file(const output_text_file&) = delete;
    output_text_file& operator=(const output_text_file&) = delete;

    void open(const std::string& name);  // create or truncate
    bool is_open() const { return fd_ >= 0; }
    void write(std::string_view text);
    void write(char c);
    void write_integer(int64_t value);
    void end_line();  // CR LF
    void close();     // flushes; a failed flush or close raises the error

  private:
    void flush();

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Reads a whole file into `bytes` (reusing its storage). Opening or reading failures raise the
// input/output error for the system's error number ("File not found" for a missing file).
void read_whole_file(const std::string& name, std::vector<char>& bytes);

// Writes `bytes` as the whole file `name`, created or replaced, every write checked as for an
// output text file.
void write_whole_file(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace vistrel
