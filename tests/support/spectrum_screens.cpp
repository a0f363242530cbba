#include "support/spectrum_screens.h"

#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace vistrel::testing {

std::string display_file(const std::set<std::pair<int, int>>& pixels) {
    std::string screen(6144, '\0');
    for (auto [x, y] : pixels) {
        // Bits 7-6 of y pick the third, 2-0 the pixel line, 5-3 the cell row within the third.
        const int address = ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3);
        screen[address] = static_cast<char>(screen[address] | (0x80 >> (x & 7)));
    }
    return screen;
}

std::vector<std::string> listed_screens(const std::vector<std::string>& listing_files) {
    std::vector<std::string> screens;
    for (const std::string& file : listing_files) {
        const std::string text = read_file(file);
        for (const std::string& label : view_labels(text))
            screens.push_back(display_file(view_pixels(text, label)));
    }
    return screens;
}

std::vector<std::string> held_screens(const std::vector<std::string>& frames, int at_least) {
    std::vector<std::string> held;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= frames.size(); ++i) {
        if (i < frames.size() && frames[i] == frames[start]) continue;
        if (static_cast<int>(i - start) >= at_least) held.push_back(frames[start]);
        start = i;
    }
    return held;
}

}  // namespace vistrel::testing
