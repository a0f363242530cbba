// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/compiled_views.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <set>

#include "base/error.h"
#include "base/text_file.h"
#include "screen/listing.h"
#include "zx/file_formats.h"
#include "zx/spectrum_screen.h"
#include "zx/z80_instructions.h"

namespace vistrel {
namespace {

// What the records leave in a cell: the pixel bytes of its last record (LD) or of all its
// records ORed (OR), and the attribute of its last record. With masks, each line becomes
// (screen AND NOT mask) OR pixels: records drawn one after another over a cell leave the
// masks ORed and each record's pixels over what the later masks keep of the earlier ones.
struct cell_effect {
    bool drawn = false;
    std::array<uint8_t, 8> pixels{};
    std::array<uint8_t, 8> masks{};
    bool has_attribute = false;
    uint8_t attribute = 0;
};
using screen_cells = std::array<std::array<cell_effect, 32>, 24>;  // [row][column]

screen_cells cells_of(const listed_view& view, int record_size, bool or_into_screen) {
    screen_cells cells{};
    const bool masked = !view.masks.empty();
    std::size_t k = 0;
    for (const sprite_record record : records_of(view, record_size)) {
        // The reader takes rows 0 to 23 and columns 0 to 31 only.
        if (record.row() > 23 || record.column() > 31)
            throw error("view " + view.label + " has a sprite outside the screen");
        cell_effect& cell = cells[record.row()][record.column()];
        const uint8_t* pixels = record.pixels();
        for (int line = 0; line < 8; ++line) {
            if (masked) {
                const uint8_t mask = view.masks[8 * k + static_cast<std::size_t>(line)];
                cell.pixels[line] =
                    static_cast<uint8_t>((cell.pixels[line] & ~mask) | pixels[line]);
                cell.masks[line] = static_cast<uint8_t>(cell.masks[line] | mask);
                continue;
            }
            cell.pixels[line] = static_cast<uint8_t>(
                or_into_screen && cell.drawn ? cell.pixels[line] | pixels[line] : pixels[line]);
        }
        cell.drawn = true;
        if (record.has_attribute()) cell.has_attribute = true, cell.attribute = record.attribute();
        ++k;
    }
    return cells;
}

// One byte that the routine writes, at the address H, L.
enum class store_kind {
    load,     // the byte replaces the screen's: ld (hl),r or ld (hl),n
    merge,    // ORed into it: ld a,(hl) / or r or or n / ld (hl),a
    set_bit,  // ORed into it, a byte of one bit: set b,(hl)
    masked,   // the screen's kept where `keep` has a bit, the byte ORed in: ld a,(hl) /
              // and r or and n / or r or or n (none for a byte of 0) / ld (hl),a
    res_bit,  // the screen's kept but for one bit, which is cleared: res b,(hl)
};
struct store {
    uint8_t h, l, value;
    store_kind kind;
    uint8_t keep = 0xFF;  // masked: the bits of the screen's byte that stay
};

// Moving HL from one address to the next: inc/dec h or l for a step of one, ld h,n or ld l,n
// for a longer one, ld hl,nn when both would cost more.
constexpr int step_t_states = z80::inc_r.t_states;
constexpr int load_t_states = z80::ld_r_n.t_states;
constexpr int pair_t_states = z80::ld_hl_nn.t_states;
static_assert(z80::dec_r.t_states == step_t_states);

int register_step_cost(uint8_t from, uint8_t to) {
    if (from == to) return 0;
    const uint8_t up = static_cast<uint8_t>(from + 1), down = static_cast<uint8_t>(from - 1);
    return to == up || to == down ? step_t_states : load_t_states;
}

struct pointer {
    uint8_t h, l;
};

int move_cost(const std::optional<pointer>& from, uint8_t h, uint8_t l) {
    if (!from) return pair_t_states;
    return std::min(register_step_cost(from->h, h) + register_step_cost(from->l, l), pair_t_states);
}

// The order of the writes: character rows from the top, each row's cells from the left and
// from the right in turn, every cell's lines down or up, whichever starts nearer to where the
// last cell ended (so that a row of cells is drawn in a zig-zag, stepping with inc h, dec h and
// inc l or dec l); under OR the zero bytes are left out. The attributes follow, in the same
// order of cells.
// How a line of a masked cell is written: not at all where the mask is 0 (the pixels are 0
// there too), loaded where it is 255, one bit set or cleared where it has one bit, else
// through A.
std::optional<store> masked_store(uint8_t h, uint8_t l, uint8_t mask, uint8_t pixels) {
    if (mask == 0) return std::nullopt;
    if (mask == 0xFF) return store{h, l, pixels, store_kind::load};
    if (std::has_single_bit(mask))
        return store{h, l, mask, pixels == 0 ? store_kind::res_bit : store_kind::set_bit};
    return store{h, l, pixels, store_kind::masked, static_cast<uint8_t>(~mask)};
}

std::vector<store> stores_in_order(const screen_cells& cells, bool or_into_screen, bool masked) {
    std::vector<store> stores;
    std::optional<pointer> at;
    bool rightwards = true;
    auto row_cells = [&](int row, const std::function<void(int row, int col)>& visit) {
        bool any = false;
        for (int k = 0; k < 32; ++k) {
            const int col = rightwards ? k : 31 - k;
            if (!cells[row][col].drawn) continue;
            visit(row, col);
            any = true;
        }
        if (any) rightwards = !rightwards;
    };

    for (int row = 0; row < 24; ++row) {
        row_cells(row, [&](int r, int col) {
            const cell_effect& cell = cells[r][col];
            const uint8_t low = static_cast<uint8_t>(display_address(r, 0, col) & 0xFF);
            std::array<int, 8> lines{};
            int count = 0;
            for (int line = 0; line < 8; ++line)
                if (masked ? cell.masks[line] != 0 : !or_into_screen || cell.pixels[line] != 0)
                    lines[count++] = line;
            if (count == 0) return;
            auto high = [&](int line) {
                return static_cast<uint8_t>(display_address(r, line, col) >> 8);
            };
            if (move_cost(at, high(lines[count - 1]), low) < move_cost(at, high(lines[0]), low))
                std::reverse(lines.begin(), lines.begin() + count);
            for (int k = 0; k < count; ++k) {
                const uint8_t value = cell.pixels[lines[k]];
                if (masked) {
                    stores.push_back(
                        *masked_store(high(lines[k]), low, cell.masks[lines[k]], value));
                    continue;
                }
                store_kind kind = store_kind::load;
                if (or_into_screen && value != 0xFF)
                    kind = std::has_single_bit(value) ? store_kind::set_bit : store_kind::merge;
                stores.push_back({high(lines[k]), low, value, kind});
            }
            at = pointer{high(lines[count - 1]), low};
        });
    }
    for (int row = 0; row < 24; ++row) {
        row_cells(row, [&](int r, int col) {
            const cell_effect& cell = cells[r][col];
            if (!cell.has_attribute) return;
            const uint16_t address = attribute_address(r, col);
            stores.push_back({static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address & 0xFF), cell.attribute,
                              store_kind::load});
        });
    }
    return stores;
}

// Bytes held in registers. A write from a register costs fewer T-states than one of an
// immediate byte (ld (hl),r against ld (hl),n; or r against or n), and loading the register
// costs ld r,n. Which writes take their byte from which register is found as a minimum-cost
// flow, which gives the most T-states saved for the order of the writes: each of the
// `registers` units of flow is one register, running along the writes in order either free or
// holding a value from a load at one write through later writes of the same value.
constexpr int register_saving = z80::ld_mhl_n.t_states - z80::ld_mhl_r.t_states;
static_assert(z80::or_n.t_states - z80::or_r.t_states == register_saving);

struct register_use {
    bool served = false;  // the write takes its byte from a register
    bool loaded = false;  // the register is loaded just before it
    int chain_end = -1;   // the last write of the value that the register holds from here
};

class min_cost_flow {
  public:
    explicit min_cost_flow(int nodes) : out_(static_cast<std::size_t>(nodes)) {}
    int add(int from, int to, int capacity, int cost) {
        const int index = static_cast<int>(edges_.size());
        edges_.push_back({to, capacity, cost});
        edges_.push_back({from, 0, -cost});
        out_[static_cast<std::size_t>(from)].push_back(index);
        out_[static_cast<std::size_t>(to)].push_back(index + 1);
        return index;
    }
    int flow(int edge) const { return edges_[static_cast<std::size_t>(edge) ^ 1].capacity; }

    // Sends up to `units` from `source` to `sink` along paths of negative cost, cheapest
    // first. Every edge must lead from a lower node to a higher one.
    void send(int source, int sink, int units) {
        const std::size_t n = out_.size();
        constexpr int64_t unreached = std::numeric_limits<int64_t>::max();
        std::vector<int64_t> potential(n, unreached);
        potential[static_cast<std::size_t>(source)] = 0;
        for (std::size_t u = 0; u < n; ++u) {
            if (potential[u] == unreached) continue;
            for (int e : out_[u]) {
                const edge& x = edges_[static_cast<std::size_t>(e)];
                if (x.capacity > 0)
                    potential[static_cast<std::size_t>(x.to)] =
                        std::min(potential[static_cast<std::size_t>(x.to)], potential[u] + x.cost);
            }
        }
        std::vector<int64_t> distance(n);
        std::vector<int> reached_by(n);
        for (int unit = 0; unit < units; ++unit) {
            std::fill(distance.begin(), distance.end(), unreached);
            std::fill(reached_by.begin(), reached_by.end(), -1);
            using entry = std::pair<int64_t, int>;
            std::priority_queue<entry, std::vector<entry>, std::greater<>> queue;
            distance[static_cast<std::size_t>(source)] = 0;
            queue.push({0, source});
            while (!queue.empty()) {
                const auto [d, u] = queue.top();
                queue.pop();
                const std::size_t uu = static_cast<std::size_t>(u);
                if (d != distance[uu]) continue;
                for (int e : out_[uu]) {
                    const edge& x = edges_[static_cast<std::size_t>(e)];
                    const std::size_t v = static_cast<std::size_t>(x.to);
                    if (x.capacity == 0 || potential[v] == unreached) continue;
                    const int64_t reduced = d + x.cost + potential[uu] - potential[v];
                    if (reduced < distance[v]) {
                        distance[v] = reduced;
                        reached_by[v] = e;
                        queue.push({reduced, x.to});
                    }
                }
            }
            const std::size_t t = static_cast<std::size_t>(sink);
            if (distance[t] == unreached) return;
            for (std::size_t v = 0; v < n; ++v)
                if (distance[v] != unreached) potential[v] += distance[v];
            if (potential[t] - potential[static_cast<std::size_t>(source)] >= 0) return;
            for (int v = sink; v != source;) {
                const int e = reached_by[static_cast<std::size_t>(v)];
                edges_[static_cast<std::size_t>(e)].capacity -= 1;
                edges_[static_cast<std::size_t>(e) ^ 1].capacity += 1;
                v = edges_[static_cast<std::size_t>(e) ^ 1].to;
            }
        }
    }

  private:
    struct edge {
        int to, capacity, cost;
    };
    std::vector<edge> edges_;
    std::vector<std::vector<int>> out_;
};

// The writes marked in `candidate` may take their byte from one of `registers` registers.
std::vector<register_use> plan_registers(const std::vector<store>& stores,
                                         const std::vector<bool>& candidate, int registers) {
    const int n = static_cast<int>(stores.size());
    // Node 2i: between the writes i - 1 and i; node 2i + 1: write i, served by a register.
    min_cost_flow flow(2 * n + 1);
    std::vector<int> load_edge(stores.size(), -1), hold_edge(stores.size(), -1),
        held_to(stores.size(), -1);
    std::array<int, 256> last_write;
    last_write.fill(-1);
    for (int i = 0; i < n; ++i) {
        flow.add(2 * i, 2 * i + 2, registers, 0);
        if (!candidate[static_cast<std::size_t>(i)]) continue;
        load_edge[static_cast<std::size_t>(i)] =
            flow.add(2 * i, 2 * i + 1, 1, load_t_states - register_saving);
        flow.add(2 * i + 1, 2 * i + 2, 1, 0);
        int& previous = last_write[stores[static_cast<std::size_t>(i)].value];
        if (previous >= 0) {
            hold_edge[static_cast<std::size_t>(previous)] =
                flow.add(2 * previous + 1, 2 * i + 1, 1, -register_saving);
            held_to[static_cast<std::size_t>(previous)] = i;
        }
        previous = i;
    }
    flow.send(0, 2 * n, registers);

    std::vector<register_use> uses(stores.size());
    for (int i = n - 1; i >= 0; --i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!candidate[k]) continue;
        const bool held_on = hold_edge[k] >= 0 && flow.flow(hold_edge[k]) > 0;
        uses[k].chain_end = held_on ? uses[static_cast<std::size_t>(held_to[k])].chain_end : i;
        uses[k].loaded = flow.flow(load_edge[k]) > 0;
        if (held_on) uses[static_cast<std::size_t>(held_to[k])].served = true;
        if (uses[k].loaded) uses[k].served = true;
    }
    return uses;
}

std::string hex_number(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%Xh", value);
    return std::string(text[0] >= 'A' ? "0" : "").append(text);
}

// The routine's instructions as they are emitted, with their T-states and bytes.
class routine_writer {
  public:
    explicit routine_writer(compiled_routine& out) : out_(out) {}
    void emit(const z80_instruction& form, std::initializer_list<std::string_view> operands = {}) {
        out_.instructions.push_back(instruction_text(form, operands));
        out_.t_states += form.t_states;
        out_.bytes += form.size;
    }

    // HL to the address, by the cheapest of the moves.
    void move_to(uint8_t h, uint8_t l) {
        const int cost_h = at_ ? register_step_cost(at_->h, h) : load_t_states;
        const int cost_l = at_ ? register_step_cost(at_->l, l) : load_t_states;
        if (cost_h + cost_l > pair_t_states) {
            emit(z80::ld_hl_nn, {hex_number(unsigned{h} << 8 | l)});
        } else {
            step("h", at_ ? at_->h : 0, h, cost_h);
            step("l", at_ ? at_->l : 0, l, cost_l);
        }
        at_ = pointer{h, l};
    }

  private:
    void step(std::string_view name, uint8_t from, uint8_t to, int cost) {
        if (cost == 0) return;
        if (cost == step_t_states)
            emit(to == static_cast<uint8_t>(from + 1) ? z80::inc_r : z80::dec_r, {name});
        else
            emit(z80::ld_r_n, {name, hex_number(to)});
    }

    compiled_routine& out_;
    std::optional<pointer> at_;
};

// The value registers: under LD all of A, B, C, D and E; under OR A carries the screen's byte.
struct value_register {
    char name;
    int content = -1;     // the byte it holds, -1 when unknown
    int busy_until = -1;  // the last write of the value it holds for the plan
    int last_write = -1;  // the write that last read or loaded it
};

// Where each write's byte comes from, as the plan of registers has it: the registers' contents
// followed write by write, and the loads that the plan asks for emitted on the way.
class byte_sources {
  public:
    // `a_busy`: A carries the screen's byte (OR, or masks).
    byte_sources(const std::vector<store>& stores, bool a_busy)
        : stores_(stores), candidate_(stores.size()), next_same_(stores.size(), never) {
        // A write whose byte is the address's own high or low byte takes it from H or L.
        for (std::size_t i = 0; i < stores.size(); ++i)
            candidate_[i] = !bit_only(stores[i]) && stores[i].value != stores[i].h &&
                            stores[i].value != stores[i].l;
        for (char name : a_busy ? std::string("bcde") : std::string("abcde"))
            registers_.push_back({name});
        plan_ = plan_registers(stores, candidate_, static_cast<int>(registers_.size()));
        // The next write of the same byte, for choosing a register to load whose content is
        // wanted last.
        std::array<int, 256> later;
        later.fill(never);
        for (std::size_t i = stores.size(); i-- > 0;) {
            next_same_[i] = later[stores[i].value];
            later[stores[i].value] = static_cast<int>(i);
        }
    }

    // The register that write i takes its byte from, loaded first where the plan says so; 0
    // for an immediate byte.
    char source_of(std::size_t i, routine_writer& code) {
        const store& s = stores_[i];
        if (bit_only(s)) return 0;
        value_register* held = candidate_[i] && plan_[i].loaded ? load_for(i, code) : held_now(s);
        if (s.value == s.l) return 'l';
        if (s.value == s.h) return 'h';
        if (held == nullptr) return 0;
        held->last_write = static_cast<int>(i);
        return held->name;
    }

  private:
    static constexpr int never = std::numeric_limits<int>::max();
    static bool bit_only(const store& s) {
        return s.kind == store_kind::set_bit || s.kind == store_kind::res_bit;
    }

    value_register* held_now(const store& s) {
        value_register* held = nullptr;
        for (value_register& r : registers_)
            if (r.content == s.value) held = &r;
        return held;
    }

    // The free register that the plan loads for write i: the one that holds the byte already,
    // else the one whose byte is wanted last.
    value_register* load_for(std::size_t i, routine_writer& code) {
        const store& s = stores_[i];
        const int now = static_cast<int>(i);
        value_register* held = nullptr;
        for (value_register& r : registers_) {
            if (r.busy_until >= now) continue;
            if (r.content == s.value) {
                held = &r;
                break;
            }
            if (!held || wanted_next(r, now) < 0 ||
                (wanted_next(*held, now) >= 0 && wanted_next(r, now) > wanted_next(*held, now)))
                held = &r;
        }
        if (held == nullptr) return nullptr;
        if (held->content != s.value) {
            const std::string name(1, held->name);
            if (s.value == 0 && held->name == 'a')
                code.emit(z80::xor_r, {name});
            else
                code.emit(z80::ld_r_n, {name, std::to_string(s.value)});
            held->content = s.value;
        }
        held->busy_until = plan_[i].chain_end;
        return held;
    }

    int wanted_next(const value_register& r, int now) const {
        if (r.content < 0 || r.last_write < 0) return -1;
        int next = next_same_[static_cast<std::size_t>(r.last_write)];
        while (next <= now) next = next_same_[static_cast<std::size_t>(next)];
        return next;
    }

    const std::vector<store>& stores_;
    std::vector<bool> candidate_;
    std::vector<int> next_same_;
    std::vector<value_register> registers_;
    std::vector<register_use> plan_;
};

// The write of a byte at HL, from the register `source` or, for 0, as an immediate byte.
void write_store(routine_writer& code, const store& s, char source) {
    const std::string from = source ? std::string(1, source) : std::to_string(s.value);
    switch (s.kind) {
        case store_kind::load:
            code.emit(source ? z80::ld_mhl_r : z80::ld_mhl_n, {from});
            break;
        case store_kind::merge:
            code.emit(z80::ld_r_mhl, {"a"});
            code.emit(source ? z80::or_r : z80::or_n, {from});
            code.emit(z80::ld_mhl_r, {"a"});
            break;
        case store_kind::set_bit:
            code.emit(z80::set_b_mhl, {std::to_string(std::countr_zero(s.value))});
            break;
        case store_kind::res_bit:
            code.emit(z80::res_b_mhl, {std::to_string(std::countr_zero(s.value))});
            break;
        case store_kind::masked:
            break;  // written by write_masked_store
    }
}

// A masked write: the screen's byte into A, what it keeps of it, the byte ORed in, back. Its
// operands come from `sources` as uses first_use (what it keeps) and first_use + 1 (the byte).
void write_masked_store(routine_writer& code, const store& s, byte_sources& sources,
                        std::size_t first_use) {
    code.emit(z80::ld_r_mhl, {"a"});
    const char keep = sources.source_of(first_use, code);
    code.emit(keep ? z80::and_r : z80::and_n,
              {keep ? std::string(1, keep) : std::to_string(s.keep)});
    if (s.value != 0) {
        const char from = sources.source_of(first_use + 1, code);
        code.emit(from ? z80::or_r : z80::or_n,
                  {from ? std::string(1, from) : std::to_string(s.value)});
    }
    code.emit(z80::ld_mhl_r, {"a"});
}

}  // namespace

compiled_routine compile_view(const listed_view& view, int record_size, bool or_into_screen) {
    const bool masked = !view.masks.empty();
    const std::vector<store> stores =
        stores_in_order(cells_of(view, record_size, or_into_screen), or_into_screen, masked);
    // The bytes that the writes take, in order: one each, a masked write's two (what it keeps,
    // then its byte unless that is 0), which registers may hold as any other.
    std::vector<store> uses;
    std::vector<std::size_t> first_use(stores.size());
    for (std::size_t i = 0; i < stores.size(); ++i) {
        const store& s = stores[i];
        first_use[i] = uses.size();
        if (s.kind != store_kind::masked) {
            uses.push_back(s);
            continue;
        }
        uses.push_back({s.h, s.l, s.keep, store_kind::masked});
        if (s.value != 0) uses.push_back({s.h, s.l, s.value, store_kind::masked});
    }
    byte_sources sources(uses, or_into_screen || masked);
    compiled_routine out;
    routine_writer code(out);
    for (std::size_t i = 0; i < stores.size(); ++i) {
        code.move_to(stores[i].h, stores[i].l);
        if (stores[i].kind == store_kind::masked)
            write_masked_store(code, stores[i], sources, first_use[i]);
        else
            write_store(code, stores[i], sources.source_of(first_use[i], code));
    }
    code.emit(z80::ret);
    return out;
}

std::string routine_label(const listed_view& view) { return view.label + "_CODE"; }

// The text as comment lines of at most 96 characters, broken between words.
std::string comment_lines(const std::string& text) {
    constexpr std::size_t width = 96;
    std::string out, line = ";";
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (line.size() + 1 + word.size() > width) {
            out.append(line).append(1, '\n');
            line.assign(1, ';');
        }
        line += " " + word;
        start = end + 1;
    }
    return out + line + "\n";
}

namespace {

// The source of compiled_views_source, with the routines counted and their bytes added up.
compiled_views compile_all(const std::vector<folder_listing>& listings, bool or_into_screen) {
    bool masked = false;
    for (const folder_listing& l : listings) masked = masked || l.views.masked;
    compiled_views compiled;
    std::string& text = compiled.source;
    text = comment_lines(
        "Made by vistrel compile from " + listed_file_names(listings) +
        ": per view a Z80 routine, labelled with the view's label followed by _CODE, that draws "
        "the view on the 48K Spectrum screen" +
        (masked ? " over what is there, with its masks: every byte as (screen AND NOT mask) OR "
                  "pixels, the screen kept where the view's faces do not cover it (masked)."
                : std::string(" as draw_records of draw.asm draws it, ") +
                      (or_into_screen ? "its pixel bytes ORed into the screen (OR)."
                                      : "its pixel bytes loaded over the screen (LD).")) +
        " CALL it: it changes AF, BC, DE and HL only, keeps IX, IY, the alternate registers, the "
        "interrupts and the stack, and returns with RET. It has no jump and no address of its "
        "own: include it anywhere.");
    std::set<std::string> labels;
    for (const folder_listing& l : listings) {
        for (const listed_view& view : l.views.views) {
            const std::string label = routine_label(view);
            if (!labels.insert(label).second)
                throw error("two views are labelled " + view.label + ", so " + label +
                            " would name two routines");
            const compiled_routine routine =
                compile_view(view, l.views.record_size, or_into_screen);
            text += "\n; " + view.label + ": " + std::to_string(view.count) +
                    (view.count == 1 ? " sprite, " : " sprites, ") +
                    std::to_string(routine.t_states) + " T-states to the RET included, " +
                    std::to_string(routine.bytes) + " bytes\n" + label + ":\n";
            for (const std::string& instruction : routine.instructions)
                text += "        " + instruction + "\n";
            ++compiled.routines;
            compiled.code_bytes += routine.bytes;
        }
    }
    return compiled;
}

}  // namespace

std::string compiled_views_source(const std::vector<folder_listing>& listings,
                                  bool or_into_screen) {
    return compile_all(listings, or_into_screen).source;
}

compiled_views compile_listings(const std::string& file, const std::vector<std::string>& listings,
                                bool or_into_screen, bool masks) {
    chosen_format(compiled_views_formats, file);
    // Listings without a view are refused as `snapshot` refuses them: a game that includes
    // the heading alone would fail only when it calls a routine that is not there.
    return compile_all(read_folder_listings("to compile", listings, masks), or_into_screen);
}

void write_compiled_views(const std::string& file, const compiled_views& compiled) {
    const std::string& text = compiled.source;
    output_text_file out;
    out.open(file);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        out.write(std::string_view(text).substr(start, end - start));
        out.end_line();
        start = end + 1;
    }
    out.close();
}

}  // namespace vistrel
