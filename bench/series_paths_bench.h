#pragma once

#include <string>

namespace vistrel {

// Times whole series against rebuilding the face before every view, on 1, 2, 4, 8 and every
// processor, and prints the targets as met or missed; `rounds` runs of each. Works in the
// current directory. Returns 0 when every target is met.
int bench_series_paths(const std::string& sample_face, int rounds);

}  // namespace vistrel
