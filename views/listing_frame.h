#pragma once

#include <cstdint>

namespace vistrel {

class output_text_file;

// The line that ends every listing file: "; всего: N байт" in Windows-1251, then the file
// is closed.
void write_trailer(output_text_file& listing_file, int32_t byte_total);

}  // namespace vistrel
