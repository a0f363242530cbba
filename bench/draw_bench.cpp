// T-states of the Z80 draw routine per sprite and per call, for each variant, measured on the
// emulated Z80 that the tests use (an uncontended 48K machine), against the targets.
#include <cstdio>
#include <vector>

#include "zx/draw_routine.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

// Targets per sprite for the records without the attribute byte.
constexpr int64_t ld_target = 300;
constexpr int64_t or_target = 360;

int64_t measure(const draw_routine& routine, int count) {
    const int record_size = routine.attributes ? 11 : 10;
    std::vector<uint8_t> records;
    for (int k = 0; k < count; ++k) {
        const int cell = k % 768;
        records.push_back(static_cast<uint8_t>(128 + cell / 32));
        records.push_back(static_cast<uint8_t>(cell % 32));
        for (int b = 2; b < record_size; ++b) records.push_back(static_cast<uint8_t>(k * 7 + b));
    }
    testing::z80_machine machine;
    machine.load(0x6000, routine.code);
    machine.load(0x8000, records);
    machine.set(testing::z80_machine::reg::sp, 0xFF00);
    machine.set(testing::z80_machine::reg::hl, 0x8000);
    machine.set(testing::z80_machine::reg::bc, static_cast<uint16_t>(count));
    return machine.call(0x6000 + routine.draw_records, 0x5FFF, 100'000'000).t_states;
}

}  // namespace
}  // namespace vistrel

int main() {
    using namespace vistrel;
    std::printf("draw routine, T-states of draw_records on the emulated Z80 (uncontended):\n");
    std::printf("  %-22s %10s %8s %10s %14s\n", "variant", "per sprite", "target", "per call",
                "sprites/frame");
    bool within = true;
    for (bool attributes : {false, true}) {
        for (bool or_into_screen : {false, true}) {
            const draw_routine& routine = assembled_draw_routine(attributes, or_into_screen);
            const int64_t t100 = measure(routine, 100), t200 = measure(routine, 200);
            const int64_t per_sprite = (t200 - t100) / 100;
            const int64_t per_call = t100 - 100 * per_sprite;
            char target[16] = "-";
            if (!attributes) {
                const int64_t limit = or_into_screen ? or_target : ld_target;
                std::snprintf(target, sizeof target, "<= %lld", static_cast<long long>(limit));
                within = within && per_sprite <= limit;
            }
            std::printf("  %-22s %10lld %8s %10lld %14lld\n",
                        attributes ? (or_into_screen ? "OR, attribute byte" : "LD, attribute byte")
                                   : (or_into_screen ? "OR" : "LD"),
                        static_cast<long long>(per_sprite), target,
                        static_cast<long long>(per_call),
                        static_cast<long long>((frame_t_states - per_call) / per_sprite));
        }
    }
    if (!within) {
        std::fprintf(stderr, "draw_bench: a variant is over its target\n");
        return 1;
    }
    return 0;
}
