// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_plan.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <map>
#include <string>
#include <tuple>

namespace vistrel {

int32_t maze_plan::block_index(const maze_block& at) const {
    int32_t first_index = 0;
    for (const block_row& row : rows) {
        if (row.d == at.d && at.j >= row.first && at.j < row.first + row.count)
            return first_index + at.j - row.first;
        first_index += row.count;
    }
    return -1;
}

namespace {

cell_bytes cell_of(const screen_bits& bits, int32_t row, int32_t column) {
    cell_bytes out;
    for (int32_t line = 0; line < 8; ++line) out[line] = bits.bytes[row * 8 + line][column];
    return out;
}

// A far layer goes under what is drawn: it shows only where nothing covers it yet.
void draw_under(const plan_layer& layer, cell_bytes& ink, cell_bytes& coverage) {
    for (int32_t line = 0; line < 8; ++line) {
        ink[line] = static_cast<uint8_t>(ink[line] | (layer.ink[line] & ~coverage[line]));
        coverage[line] = static_cast<uint8_t>(coverage[line] | layer.coverage[line]);
    }
}

// What the decision knows of a block's map byte: its value, or the values it does not hold.
struct block_knowledge {
    int16_t value = -1;           // -1: not known
    std::bitset<256> excluded{};  // bit v: the byte is not v
};

// The decision of one cell's near layers as a graph with shared parts, its nodes and its
// distinct outcomes. References: a node's index (>= 0), or outcome n as -1 - n.
class cell_decision {
  public:
    // With one_colour every wall face has one attribute: which faces showed does not matter
    // then, only whether one did (objects, which colour nothing, make such a plan count).
    cell_decision(const std::vector<plan_layer>& layers, int32_t blocks, bool has_far,
                  const maze_plan& plan, const maze_options& colours, bool one_colour)
        : layers_(layers),
          known_(static_cast<std::size_t>(blocks)),
          has_far_(has_far),
          plan_(plan),
          colours_(colours),
          one_colour_(one_colour) {}

    int32_t build() { return build_from(0, {}, {}, {}); }
    const std::vector<plan_test>& nodes() const { return nodes_; }
    const std::vector<plan_outcome>& outcomes() const { return outcomes_; }

  private:
    // The faces' shown pixels so far, and the order in which they first showed.
    struct tally {
        std::array<int16_t, maze_wall_faces + 1> pixels{};
        std::array<int8_t, maze_wall_faces + 1> shown_at{};
        int8_t showings = 0;
    };

    // 1: the layer is drawn, 0: it is not, -1: not known yet.
    int layer_state(const plan_layer& layer) const {
        const block_knowledge& k = known_[static_cast<std::size_t>(layer.block)];
        if (k.value >= 0) return k.value == layer.value ? 1 : 0;
        return k.excluded[layer.value] ? 0 : -1;
    }

    int32_t build_from(std::size_t first, cell_bytes ink, cell_bytes coverage, tally t) {
        // Layers whose block an earlier test has answered add what they add without a test.
        while (first < layers_.size() && coverage != full_cell_bytes) {
            const plan_layer& layer = layers_[first];
            const int state = layer_state(layer);
            if (state < 0) break;
            if (state == 1) draw(layer, ink, coverage, t);
            ++first;
        }
        if (first == layers_.size() || coverage == full_cell_bytes)
            return outcome(ink, coverage, t);

        // The rest depends on where it starts, on what lies above and on what is known of the
        // blocks still to come.
        std::string key(reinterpret_cast<const char*>(&first), sizeof first);
        key.append(ink.begin(), ink.end());
        key.append(coverage.begin(), coverage.end());
        if (plan_.attributes == plan_attributes::by_face && one_colour_)
            key.push_back(static_cast<char>(t.showings != 0));
        else if (plan_.attributes == plan_attributes::by_face)
            for (std::size_t f = 1; f <= maze_wall_faces; ++f) {
                key.push_back(static_cast<char>(t.pixels[f]));
                key.push_back(static_cast<char>(t.shown_at[f]));
            }
        for (std::size_t k = first; k < layers_.size(); ++k)
            key.push_back(static_cast<char>(layer_state(layers_[k])));
        if (const auto known = built_.find(key); known != built_.end()) return known->second;

        const plan_layer& layer = layers_[first];
        block_knowledge& k = known_[static_cast<std::size_t>(layer.block)];
        const block_knowledge before = k;
        k.value = layer.value;
        const int32_t yes = build_from(first, ink, coverage, t);
        k = before;
        k.excluded.set(layer.value);
        const int32_t no = build_from(first, ink, coverage, t);
        k = before;
        const int32_t result = yes == no ? yes : node(layer.block, layer.value, yes, no);
        built_.emplace(std::move(key), result);
        return result;
    }

    void draw(const plan_layer& layer, cell_bytes& ink, cell_bytes& coverage, tally& t) const {
        if (plan_.attributes == plan_attributes::by_face && layer.face != 0 && !layer.object) {
            int32_t shown = 0;
            for (int32_t line = 0; line < 8; ++line)
                shown +=
                    std::popcount(static_cast<uint8_t>(layer.coverage[line] & ~coverage[line]));
            if (shown > 0) {
                t.pixels[static_cast<std::size_t>(layer.face)] =
                    static_cast<int16_t>(t.pixels[static_cast<std::size_t>(layer.face)] + shown);
                if (t.shown_at[static_cast<std::size_t>(layer.face)] == 0)
                    t.shown_at[static_cast<std::size_t>(layer.face)] = ++t.showings;
            }
        }
        draw_under(layer, ink, coverage);
    }

    int32_t outcome(const cell_bytes& ink, const cell_bytes& coverage, const tally& t) {
        plan_outcome o;
        o.ink = ink;
        if (has_far_ && coverage != full_cell_bytes) {
            o.partial = true;
            o.coverage = coverage;
        } else if (plan_.attributes == plan_attributes::by_coverage) {
            o.attribute = coverage != no_cell_bytes ? plan_.wall_attribute : plan_.open_attribute;
        } else if (plan_.attributes == plan_attributes::by_face) {
            int32_t best = 0;
            for (int32_t face = 1; face <= maze_wall_faces; ++face) {
                const auto f = static_cast<std::size_t>(face);
                if (t.pixels[f] == 0) continue;
                const auto b = static_cast<std::size_t>(best);
                if (best == 0 || t.pixels[f] > t.pixels[b] ||
                    (t.pixels[f] == t.pixels[b] && t.shown_at[f] < t.shown_at[b]))
                    best = face;
            }
            o.attribute = best == 0 ? colours_.open_attribute
                                    : colours_.wall_attributes[static_cast<std::size_t>(best)];
        }
        const auto found = std::find(outcomes_.begin(), outcomes_.end(), o);
        if (found != outcomes_.end()) return -1 - static_cast<int32_t>(found - outcomes_.begin());
        outcomes_.push_back(o);
        return -static_cast<int32_t>(outcomes_.size());
    }

    int32_t node(int32_t block, uint8_t value, int32_t yes, int32_t no) {
        const auto [at, added] = node_index_.emplace(std::tuple{block, value, yes, no},
                                                     static_cast<int32_t>(nodes_.size()));
        if (added) nodes_.push_back({block, value, yes, no});
        return at->second;
    }

    const std::vector<plan_layer>& layers_;
    std::vector<block_knowledge> known_;
    bool has_far_;
    const maze_plan& plan_;
    const maze_options& colours_;
    bool one_colour_;
    std::map<std::string, int32_t> built_;
    std::map<std::tuple<int32_t, uint8_t, int32_t, int32_t>, int32_t> node_index_;
    std::vector<plan_test> nodes_;
    std::vector<plan_outcome> outcomes_;
};

// The decision renumbered in the order of a walk that takes the yes answer first, and the
// outcomes in the same order.
struct numbered_decision {
    plan_shape shape;
    std::vector<plan_outcome> outcomes;
};

numbered_decision number_decision(const cell_decision& decision, int32_t root) {
    numbered_decision out;
    std::map<int32_t, int32_t> node_number, outcome_number;
    const auto number = [&](auto& self, int32_t ref) -> int32_t {
        if (ref < 0) {
            const auto [at, added] = outcome_number.emplace(ref, out.shape.outcomes);
            if (added) {
                ++out.shape.outcomes;
                out.outcomes.push_back(decision.outcomes()[static_cast<std::size_t>(-1 - ref)]);
            }
            return -1 - at->second;
        }
        if (const auto known = node_number.find(ref); known != node_number.end())
            return known->second;
        const int32_t at = static_cast<int32_t>(out.shape.nodes.size());
        node_number.emplace(ref, at);
        const plan_test& d = decision.nodes()[static_cast<std::size_t>(ref)];
        out.shape.nodes.push_back({d.block, d.value, 0, 0});
        const int32_t yes = self(self, d.yes);
        const int32_t no = self(self, d.no);
        out.shape.nodes[static_cast<std::size_t>(at)].yes = yes;
        out.shape.nodes[static_cast<std::size_t>(at)].no = no;
        return at;
    };
    number(number, root);
    return out;
}

// The blocks of the field, each row's columns made whole.
void find_rows(const maze_views& views, maze_plan& plan) {
    std::map<int32_t, std::pair<int32_t, int32_t>> columns;  // by depth: first, last
    for (const maze_block& b : views.blocks) {
        const auto [at, added] = columns.emplace(b.d, std::pair{b.j, b.j});
        at->second.first = std::min(at->second.first, b.j);
        at->second.second = std::max(at->second.second, b.j);
    }
    for (const auto& [d, range] : columns) {
        plan.rows.push_back({d, range.first, range.second - range.first + 1});
        for (int32_t j = range.first; j <= range.second; ++j) plan.blocks.push_back({d, j});
    }
}

// The attributes: none to write where every face and the open cells share one. True when
// every wall face has one attribute.
bool choose_attributes(const maze_views& views, const maze_options& colours, maze_plan& plan) {
    std::vector<uint8_t> wall_attributes;
    for (int32_t face = 1; face <= maze_wall_faces; ++face) {
        if (!views.faces[static_cast<std::size_t>(face)]) continue;
        if (face != 1) plan.single_face = false;
        wall_attributes.push_back(colours.wall_attributes[static_cast<std::size_t>(face)]);
    }
    plan.open_attribute = colours.open_attribute;
    plan.wall_attribute = wall_attributes.empty() ? colours.open_attribute : wall_attributes[0];
    const bool one_wall_attribute =
        std::all_of(wall_attributes.begin(), wall_attributes.end(),
                    [&](uint8_t a) { return a == plan.wall_attribute; });
    plan.attributes = !one_wall_attribute                          ? plan_attributes::by_face
                      : plan.wall_attribute != plan.open_attribute ? plan_attributes::by_coverage
                                                                   : plan_attributes::none;
    // An object hides what lies behind it and colours nothing: the far cells' attribute,
    // which a wall's coverage gives, cannot tell it, so the decisions count the faces then.
    const bool has_objects = std::any_of(views.object_letters.begin(), views.object_letters.end(),
                                         [](bool used) { return used; });
    if (has_objects) plan.single_face = false;
    if (has_objects && plan.attributes == plan_attributes::by_coverage)
        plan.attributes = plan_attributes::by_face;
    return one_wall_attribute;
}

// The map bytes of an open block: 0, and each object's letter that the map holds.
std::vector<uint8_t> open_values_of(const maze_views& views) {
    std::vector<uint8_t> open_values{0};
    for (int32_t letter = 0; letter < maze_objects; ++letter)
        if (views.object_letters[static_cast<std::size_t>(letter)])
            open_values.push_back(static_cast<uint8_t>('a' + letter));
    return open_values;
}

// The layers over the cell, nearest first (the draw order backwards), the floor lines beneath
// every wall: those from the far depth on in `far`, the others in `near`.
void layers_over_cell(const maze_plan& plan, const maze_views& views,
                      const std::vector<const maze_view*>& drawn_views,
                      const std::vector<uint8_t>& open_values, int32_t row, int32_t column,
                      std::vector<plan_layer>& near, std::vector<plan_layer>& far) {
    for (auto at = drawn_views.rbegin(); at != drawn_views.rend(); ++at) {
        const maze_view& view = **at;
        const auto drawn = static_cast<int32_t>(views.floors.size()) +
                           static_cast<int32_t>(drawn_views.rend() - at) - 1;
        const bool object = view.kind == maze_face_kind::object;
        plan_layer layer{plan.block_index(view.at),
                         static_cast<uint8_t>(view.face),
                         object ? 0 : view.face,
                         drawn,
                         cell_of(view.ink, row, column),
                         cell_of(view.coverage, row, column),
                         object};
        if (layer.coverage == no_cell_bytes) continue;
        (view.at.d >= plan.far_depth ? far : near).push_back(layer);
    }
    // A floor is drawn where its block is open: 0, or an object's cell.
    std::vector<plan_layer> floors;
    for (const maze_view& view : views.floors) {
        const auto drawn = static_cast<int32_t>(&view - views.floors.data());
        for (const uint8_t value : open_values) {
            plan_layer layer{plan.block_index(view.at),      value,         0,    drawn,
                             cell_of(view.ink, row, column), no_cell_bytes, false};
            if (layer.ink != no_cell_bytes) floors.push_back(layer);
        }
    }
    (far.empty() ? near : far)
        .insert((far.empty() ? near : far).end(), floors.begin(), floors.end());
}

// The cell's decision over its near layers, its shape shared with the cells of the same one;
// a cell that shows nothing whatever the map holds is left out.
void plan_cell_of_layers(const maze_options& colours, bool one_wall_attribute, int32_t row,
                         int32_t column, const std::vector<plan_layer>& near,
                         std::vector<plan_layer>&& far, maze_plan& plan) {
    cell_decision decision(near, static_cast<int32_t>(plan.blocks.size()), !far.empty(), plan,
                           colours, one_wall_attribute);
    const int32_t root = decision.build();
    const std::vector<plan_outcome>& outcomes = decision.outcomes();
    const plan_outcome blank{{}, {}, false, colours.open_attribute};
    const bool shows_nothing =
        far.empty() && std::all_of(outcomes.begin(), outcomes.end(), [&](const plan_outcome& o) {
            return o.ink == no_cell_bytes &&
                   (plan.attributes == plan_attributes::none || o.attribute == blank.attribute);
        });
    if (shows_nothing) return;

    numbered_decision numbered = number_decision(decision, root);
    auto shape = std::find(plan.shapes.begin(), plan.shapes.end(), numbered.shape);
    if (shape == plan.shapes.end())
        shape = plan.shapes.insert(plan.shapes.end(), std::move(numbered.shape));
    plan_cell cell{row, column, static_cast<int32_t>(shape - plan.shapes.begin()),
                   std::move(numbered.outcomes), -1};
    if (!far.empty()) {
        cell.far = static_cast<int32_t>(plan.far_cells.size());
        plan.far_cells.push_back({row, column, std::move(far)});
    }
    plan.cells.push_back(std::move(cell));
}

}  // namespace

maze_plan plan_maze(const maze_views& views, const maze_options& colours, int32_t far_depth) {
    maze_plan plan;
    plan.depth_levels = views.depth_levels;
    plan.nearest_depth = views.nearest_depth;
    find_rows(views, plan);
    const bool one_wall_attribute = choose_attributes(views, colours, plan);
    const std::vector<uint8_t> open_values = open_values_of(views);
    const std::vector<const maze_view*> drawn_views = views.drawn();
    // Counting each face's pixels is left to the decisions: every layer is near then.
    plan.far_depth =
        plan.attributes == plan_attributes::by_face ? views.depth_levels + 1 : far_depth;

    for (int32_t row = 0; row < 24; ++row)
        for (int32_t column = 0; column < 32; ++column) {
            std::vector<plan_layer> near, far;
            layers_over_cell(plan, views, drawn_views, open_values, row, column, near, far);
            if (near.empty() && far.empty()) continue;
            plan_cell_of_layers(colours, one_wall_attribute, row, column, near, std::move(far),
                                plan);
        }
    return plan;
}

int32_t shape_outcome(const plan_shape& shape, const std::vector<uint8_t>& bytes) {
    if (shape.nodes.empty()) return 0;
    int32_t at = 0;
    while (at >= 0) {
        const plan_test& t = shape.nodes[static_cast<std::size_t>(at)];
        at = bytes[static_cast<std::size_t>(t.block)] == t.value ? t.yes : t.no;
    }
    return -1 - at;
}

cell_bytes planned_bytes(const maze_plan& plan, const plan_cell& cell,
                         const std::vector<uint8_t>& bytes, uint8_t* attribute) {
    const plan_outcome& o = cell.outcomes[static_cast<std::size_t>(
        shape_outcome(plan.shapes[static_cast<std::size_t>(cell.shape)], bytes))];
    if (!o.partial) {
        if (attribute != nullptr) *attribute = o.attribute;
        return o.ink;
    }
    cell_bytes ink = o.ink, coverage = o.coverage;
    for (const plan_layer& layer : plan.far_cells[static_cast<std::size_t>(cell.far)].layers) {
        if (coverage == full_cell_bytes) break;
        if (bytes[static_cast<std::size_t>(layer.block)] == layer.value)
            draw_under(layer, ink, coverage);
    }
    if (attribute != nullptr)
        *attribute = coverage != no_cell_bytes ? plan.wall_attribute : plan.open_attribute;
    return ink;
}

}  // namespace vistrel
