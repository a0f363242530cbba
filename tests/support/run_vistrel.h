#pragma once

#include <string>
#include <vector>

namespace vistrel::testing {

struct run_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the vistrel executable in the current directory with the given arguments, standard
// input closed, and returns its exit status and what it printed.
run_result run_vistrel(const std::vector<std::string>& args);

}  // namespace vistrel::testing
