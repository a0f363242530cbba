#include "views/listing_frame.h"

#include "base/text_file.h"

namespace vistrel {

void write_trailer(output_text_file& listing_file, int32_t byte_total) {
    // "; всего: " and " байт" as Windows-1251 bytes.
    listing_file.write("; \xE2\xF1\xE5\xE3\xEE: ");
    listing_file.write_integer(byte_total);
    listing_file.write(" \xE1\xE0\xE9\xF2");
    listing_file.end_line();
    listing_file.close();
}

}  // namespace vistrel
