#include "support/engine_fixture.h"

#include <sstream>

namespace vistrel::testing {

std::vector<std::string> view_labels(const std::string& listing) {
    std::vector<std::string> labels;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == 'S') labels.push_back(line.substr(0, line.size() - 1));
    }
    return labels;
}

std::string trailer(int total) {
    return "; \xE2\xF1\xE5\xE3\xEE: " + std::to_string(total) + " \xE1\xE0\xE9\xF2\r\n";
}

}  // namespace vistrel::testing
