// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/maze_views.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

#include "base/error.h"
#include "base/fp.h"
#include "base/view_settings.h"
#include "model/face_model.h"
#include "model/point_file.h"
#include "model/wall_face.h"
#include "views/engine.h"
#include "views/outline_cover.h"
#include "views/progress.h"
#include "views/projection.h"
#include "views/series.h"

namespace vistrel {

const maze_view* maze_views::find(maze_block at, maze_face_kind kind, int32_t face) const {
    for (const std::vector<maze_view>* list : {&walls, &objects})
        for (const maze_view& view : *list)
            if (view.at == at && view.kind == kind && view.face == face) return &view;
    return nullptr;
}

namespace {

// The draw order: depth by depth from the farthest, at each depth the columns from the
// outermost inward (j = -k before j = +k), side before front (an object in a front's place),
// the centre last.
auto draw_key(const maze_block& at, maze_face_kind kind, int32_t face) {
    return std::tuple{-at.d, -std::abs(at.j), at.j > 0, kind != maze_face_kind::side, face};
}

}  // namespace

bool drawn_before(const maze_view& a, const maze_view& b) {
    return draw_key(a.at, a.kind, a.face) < draw_key(b.at, b.kind, b.face);
}

std::vector<const maze_view*> maze_views::drawn() const {
    std::vector<const maze_view*> out;
    out.reserve(walls.size() + objects.size());
    auto wall = walls.begin(), object = objects.begin();
    while (wall != walls.end() || object != objects.end()) {
        if (object == objects.end() || (wall != walls.end() && !drawn_before(*object, *wall)))
            out.push_back(&*wall++);
        else
            out.push_back(&*object++);
    }
    return out;
}

namespace {

// Views beyond this would take more memory than any maze can use (a view is 12 KB).
constexpr int64_t max_face_views = 4096;
// Columns of blocks to either side beyond which a depth is not searched further (a guard: the
// count of views ends the search long before).
constexpr int32_t farthest_column = 1 << 20;

// The settings the maze reads, in the order and with the errors of a series (which reads the
// width levels between the depth levels and the coefficient).
struct maze_settings {
    int32_t face_width, face_height;  // a block is the face's width wide and deep
    int32_t depth_levels;
    double depth_coefficient, offset_z, offset_x, offset_y;
};

maze_settings read_maze_settings(const engine& e) {
    const view_settings& s = e.settings;
    maze_settings out{};
    out.face_width = integer_setting(s, text_setting::face_width);
    out.face_height = integer_setting(s, text_setting::face_height);
    if (out.face_width < 1)
        throw error("The maze's blocks are as wide as the face: a face width of " +
                    std::to_string(out.face_width) + " makes none; raise the face width to 1");
    out.depth_levels = integer_setting(s, text_setting::depth_levels);
    out.depth_coefficient = real_setting(s, text_setting::depth_coefficient, e.decimal_separator);
    out.offset_z = real_setting(s, text_setting::offset_z, e.decimal_separator);
    out.offset_x = real_setting(s, text_setting::offset_x, e.decimal_separator);
    out.offset_y = real_setting(s, text_setting::offset_y, e.decimal_separator);
    return out;
}

// The pixels of the window, first to last column and row.
struct pixel_bounds {
    int32_t left, right, top, bottom;
};

// The maze's world as the straight series projects it, with the window's centre for the
// screen's: the sums in extended precision in their written order, the divisor stored as a
// double and clamped, the screen coordinate truncated. Depths are whole numbers, 64 bits wide,
// but for the middle of a cell, which may be half a unit more.
class maze_projection {
  public:
    maze_projection(int32_t face_width, int32_t face_height, const maze_settings& s,
                    const maze_window& window)
        : width_(face_width),
          origin_y_(series_origin_y(face_height)),
          offset_x_(s.offset_x),
          offset_y_(s.offset_y),
          offset_z_(s.offset_z),
          coefficient_(s.depth_coefficient),
          centre_x_(8 * window.column + 4 * window.width),
          centre_y_(8 * window.row + 4 * window.height),
          bounds_{8 * window.column, 8 * (window.column + window.width) - 1, 8 * window.row,
                  8 * (window.row + window.height) - 1} {}

    int32_t width() const { return width_; }
    const pixel_bounds& bounds() const { return bounds_; }
    // Block column j's projection, as a series view's, about the window's centre.
    projection_values values(int32_t j) const {
        return {origin_x(j), origin_y_,    offset_x_, offset_y_,
                offset_z_,   coefficient_, centre_x_, centre_y_};
    }
    // The front plane of depth level d.
    int64_t front_depth(int32_t d) const { return (int64_t{d} - 1) * width_; }
    // The divisor of the plane in the middle of depth level d, (d − ½)·W.
    double middle_divisor(int32_t d) const {
        const extended middle = static_cast<extended>(front_depth(d)) + width_ / 2.0L;
        return divisor_span_of(middle, middle, values(0)).far;
    }
    // Block column j's origin as the series stores it: j·W − W/2.
    double origin_x(int32_t j) const {
        return store_double(static_cast<extended>(int64_t{j} * width_) - width_ / 2.0L);
    }

    // The divisor of a depth, 0 where the series skips a point.
    double divisor_at(int64_t depth) const { return span(depth, depth).far; }
    // The divisors that the depths from `first` to `last` take, nearest to farthest: every
    // double between them (views/outline_cover.h).
    divisor_span span(int64_t first, int64_t last) const {
        return divisor_span_of(static_cast<extended>(first), static_cast<extended>(last),
                               values(0));
    }

    int32_t column(extended x, double origin_x, double divisor) const {
        projection_values v = values(0);
        v.origin_x = origin_x;
        return line_pixel(false, x, v, divisor);
    }
    int32_t row(extended y, double divisor) const {
        return line_pixel(true, y, values(0), divisor);
    }

    // The screen columns of the vertical line at x over the divisors of `s`, one run of equal
    // columns at a time, in the order of the divisors; runs off the screen are left out.
    void runs(extended x, double origin_x, const divisor_span& s,
              std::vector<divisor_run>& out) const {
        projection_values v = values(0);
        v.origin_x = origin_x;
        divisor_runs(false, x, v, s, out);
    }

    // The rows that y and y' (y <= y') reach over the divisors from `low` to `high`: each row
    // is monotone in the divisor, so the ends of the range give it.
    void rows(extended y0, extended y1, double low, double high, int32_t& top,
              int32_t& bottom) const {
        top = std::min(row(y0, low), row(y0, high));
        bottom = std::max(row(y1, low), row(y1, high));
    }

  private:
    int32_t width_;
    double origin_y_, offset_x_, offset_y_, offset_z_, coefficient_;
    int32_t centre_x_, centre_y_;
    pixel_bounds bounds_;
};

// Sets the pixels from column left to right and row top to bottom, clipped to the window.
void fill(screen_bits& bits, const pixel_bounds& window, int32_t left, int32_t right, int32_t top,
          int32_t bottom) {
    left = std::max(left, window.left);
    right = std::min(right, window.right);
    top = std::max(top, window.top);
    bottom = std::min(bottom, window.bottom);
    if (left > right || top > bottom) return;
    const int32_t first = left >> 3, last = right >> 3;
    const uint8_t first_mask = static_cast<uint8_t>(0xFF >> (left & 7));
    const uint8_t last_mask = static_cast<uint8_t>(0xFF << (7 - (right & 7)));
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t* line = bits.bytes[y];
        if (first == last) {
            line[first] |= first_mask & last_mask;
            continue;
        }
        line[first] |= first_mask;
        for (int32_t b = first + 1; b < last; ++b) line[b] = 0xFF;
        line[last] |= last_mask;
    }
}

// The screen columns of x = from .. to for one divisor, worked out once per view where the
// face is of an ordinary size.
class column_table {
  public:
    column_table(const maze_projection& p, int64_t from, int64_t to, double origin_x,
                 double divisor)
        : p_(p), from_(from), origin_x_(origin_x), divisor_(divisor) {
        if (to - from <= (1 << 16))
            for (int64_t x = from; x <= to; ++x)
                columns_.push_back(p.column(static_cast<extended>(x), origin_x, divisor));
    }
    int32_t operator()(int64_t x) const {
        const int64_t k = x - from_;
        if (k >= 0 && k < static_cast<int64_t>(columns_.size()))
            return columns_[static_cast<std::size_t>(k)];
        return p_.column(static_cast<extended>(x), origin_x_, divisor_);
    }

  private:
    const maze_projection& p_;
    int64_t from_;
    double origin_x_, divisor_;
    std::vector<int32_t> columns_;
};

class row_table {
  public:
    row_table(const maze_projection& p, int64_t from, int64_t to, double divisor)
        : p_(p), from_(from), divisor_(divisor) {
        if (to - from <= (1 << 16))
            for (int64_t y = from; y <= to; ++y)
                rows_.push_back(p.row(static_cast<extended>(y), divisor));
    }
    int32_t operator()(int64_t y) const {
        const int64_t k = y - from_;
        if (k >= 0 && k < static_cast<int64_t>(rows_.size()))
            return rows_[static_cast<std::size_t>(k)];
        return p_.row(static_cast<extended>(y), divisor_);
    }

  private:
    const maze_projection& p_;
    int64_t from_;
    double divisor_;
    std::vector<int32_t> rows_;
};

// Clears the pixels outside the window (whole character cells).
void clip_to_window(screen_bits& bits, const pixel_bounds& window) {
    for (int32_t y = 0; y < 192; ++y)
        for (int32_t b = 0; b < 32; ++b)
            if (y < window.top || y > window.bottom || 8 * b < window.left || 8 * b > window.right)
                bits.bytes[y][b] = 0;
}

// The coverage of a face of block `at`, whose outline runs across from x0 to x1 (x0 = x1 for a
// side face) and as many deep from depth0 to depth1: the rule of every face's outline
// (views/outline_cover.h).
void cover_face(const maze_projection& p, const wall_face& f, const maze_block& at, int64_t x0,
                int64_t x1, int64_t depth0, int64_t depth1, screen_bits& coverage) {
    const auto corner = [](int64_t x, int64_t y, int64_t depth) {
        return outline_corner{static_cast<extended>(x), static_cast<extended>(y),
                              static_cast<extended>(depth)};
    };
    face_outline outline;
    outline.count = 4;
    outline.corners[0] = corner(x0, f.y0, depth0);
    outline.corners[1] = corner(x1, f.y0, depth1);
    outline.corners[2] = corner(x1, f.y1, depth1);
    outline.corners[3] = corner(x0, f.y1, depth0);
    cover_outline(outline, p.values(at.j), coverage.bytes);
    clip_to_window(coverage, p.bounds());
}

// A front face: one divisor, so its coverage is the rectangle between the pixels of its
// outline's corners, and each square inks the rectangle between the pixels of its own.
void paint_front(const maze_projection& p, const wall_face& f, const maze_block& at,
                 maze_view& view) {
    const double divisor = p.divisor_at(p.front_depth(at.d));
    if (divisor == 0) return;
    const double origin_x = p.origin_x(at.j);
    const column_table column(p, f.x0, f.x1, origin_x, divisor);
    const row_table row(p, f.y0, f.y1, divisor);
    const pixel_bounds& b = p.bounds();
    const int64_t front = p.front_depth(at.d);
    cover_face(p, f, at, f.x0, f.x1, front, front, view.coverage);
    for (const face_square& s : f.squares)
        fill(view.ink, b, column(s.x0), column(s.x1), row(s.y0), row(s.y1));
}

// An object: a front face in the middle of its cell, whose coverage is its squares of ink and
// paper, and whose ink is its squares of ink.
void paint_object(const maze_projection& p, const object_face& f, const maze_block& at,
                  maze_view& view) {
    const double divisor = p.middle_divisor(at.d);
    if (divisor == 0) return;
    const double origin_x = p.origin_x(at.j);
    const pixel_bounds& b = p.bounds();
    const auto put = [&](const face_square& s, screen_bits& into) {
        fill(into, b, p.column(static_cast<extended>(s.x0), origin_x, divisor),
             p.column(static_cast<extended>(s.x1), origin_x, divisor),
             p.row(static_cast<extended>(s.y0), divisor),
             p.row(static_cast<extended>(s.y1), divisor));
    };
    for (const face_square& s : f.ink) {
        put(s, view.coverage);
        put(s, view.ink);
    }
    for (const face_square& s : f.paper) put(s, view.coverage);
}

// A side face: its column depends on the divisor alone. Each column gets, of every square
// whose depths reach it, the rows from its top edge's to its bottom edge's over the divisors
// that the square and the column share.
void paint_side(const maze_projection& p, const wall_face& f, const maze_block& at, maze_view& view,
                std::vector<divisor_run>& runs) {
    const int64_t front = p.front_depth(at.d);
    const divisor_span whole = p.span(front, front + (f.x1 - f.x0));
    if (!whole.seen()) return;
    // The side that faces the centre: the right one left of the player, the left one right of
    // the player.
    const int64_t side_x = at.j < 0 ? f.x1 : f.x0;
    const extended x = static_cast<extended>(side_x);
    const double origin_x = p.origin_x(at.j);
    cover_face(p, f, at, side_x, side_x, front, front + (f.x1 - f.x0), view.coverage);
    p.runs(x, origin_x, whole, runs);
    if (runs.empty()) return;
    const pixel_bounds& b = p.bounds();
    for (const face_square& s : f.squares) {
        // The face's columns become depths, its left column at the front edge.
        const divisor_span piece = p.span(front + (s.x0 - f.x0), front + (s.x1 - f.x0));
        if (!piece.seen()) continue;
        auto r = std::lower_bound(runs.begin(), runs.end(), piece.near,
                                  [](const divisor_run& run, double d) { return run.high < d; });
        for (; r != runs.end() && r->low <= piece.far; ++r) {
            int32_t top, bottom;
            p.rows(static_cast<extended>(s.y0), static_cast<extended>(s.y1),
                   std::max(r->low, piece.near), std::min(r->high, piece.far), top, bottom);
            fill(view.ink, b, r->pixel, r->pixel, top, bottom);
        }
    }
}

// The edges of the block's floor and ceiling squares: its cell, x from 0 to W at depths
// from its front plane to the next, at y = H (the floor) and y = 0 (the ceiling), H the
// wanted face height.
void paint_lines(const maze_projection& p, int32_t face_height, const maze_block& at,
                 maze_view& view, std::vector<divisor_run>& runs) {
    const int64_t front = p.front_depth(at.d), back = front + p.width();
    const double origin_x = p.origin_x(at.j);
    const pixel_bounds& b = p.bounds();
    for (const int64_t y : {int64_t{face_height}, int64_t{0}}) {
        const extended level = static_cast<extended>(y);
        for (const int64_t depth : {front, back}) {
            const double divisor = p.divisor_at(depth);
            if (divisor == 0) continue;
            const int32_t r = p.row(level, divisor);
            fill(view.ink, b, p.column(0, origin_x, divisor),
                 p.column(static_cast<extended>(p.width()), origin_x, divisor), r, r);
        }
        const divisor_span whole = p.span(front, back);
        if (!whole.seen()) continue;
        for (const int64_t x : {int64_t{0}, int64_t{p.width()}}) {
            p.runs(static_cast<extended>(x), origin_x, whole, runs);
            for (const divisor_run& run : runs) {
                int32_t top, bottom;
                p.rows(level, level, run.low, run.high, top, bottom);
                fill(view.ink, b, run.pixel, run.pixel, top, bottom);
            }
        }
    }
}

void find_cells(maze_view& view) {
    view.first_row = view.first_column = 0;
    view.last_row = view.last_column = -1;
    for (int32_t y = 0; y < 192; ++y)
        for (int32_t b = 0; b < 32; ++b) {
            if ((view.coverage.bytes[y][b] | view.ink.bytes[y][b]) == 0) continue;
            if (view.empty()) {
                view.first_row = view.last_row = y / 8;
                view.first_column = view.last_column = b;
                continue;
            }
            view.first_row = std::min(view.first_row, y / 8);
            view.last_row = std::max(view.last_row, y / 8);
            view.first_column = std::min(view.first_column, b);
            view.last_column = std::max(view.last_column, b);
        }
}

// What the field of view is searched for: a face by its outline (x0 .. x1, y0 .. y1, as deep as
// it is wide), an object by the box of its squares (in the middle of its cell), or the cube of
// a block's floor and ceiling.
struct field_item {
    int32_t face;  // 0: the floor and ceiling lines
    int64_t x0, x1, y0, y1;
    bool has_sides;
    bool object = false;
};

// The screen box of an item's kind in block `at` (columns and rows, first to last), and
// whether the item is seen there at all; a side face's box is that of its trapezoid.
struct screen_box {
    bool seen = false;
    int32_t left = 0, right = -1, top = 0, bottom = -1;
    bool in(const pixel_bounds& b) const {
        return seen && right >= b.left && left <= b.right && bottom >= b.top && top <= b.bottom &&
               left <= right && top <= bottom;
    }
};

// The box of the item's x0 .. x1 in its front plane, or in the middle of the cell for an
// object.
screen_box front_box(const maze_projection& p, const field_item& item, const maze_block& at,
                     int64_t x0, int64_t x1) {
    screen_box box;
    const double divisor = item.object ? p.middle_divisor(at.d) : p.divisor_at(p.front_depth(at.d));
    if (divisor == 0) return box;
    const double origin_x = p.origin_x(at.j);
    box.seen = true;
    box.left = p.column(static_cast<extended>(x0), origin_x, divisor);
    box.right = p.column(static_cast<extended>(x1), origin_x, divisor);
    box.top = p.row(static_cast<extended>(item.y0), divisor);
    box.bottom = p.row(static_cast<extended>(item.y1), divisor);
    return box;
}

// The box of the vertical lines at x0 and x1 over the item's depths (a side face: x0 = x1).
screen_box deep_box(const maze_projection& p, const field_item& item, const maze_block& at,
                    int64_t x0, int64_t x1) {
    screen_box box;
    const int64_t front = p.front_depth(at.d);
    const divisor_span s = p.span(front, front + (item.x1 - item.x0));
    if (!s.seen()) return box;
    const double origin_x = p.origin_x(at.j);
    box.seen = true;
    box.left = INT32_MAX;
    box.right = INT32_MIN;
    for (const int64_t x : {x0, x1})
        for (const double d : {s.near, s.far}) {
            const int32_t c = p.column(static_cast<extended>(x), origin_x, d);
            box.left = std::min(box.left, c);
            box.right = std::max(box.right, c);
        }
    p.rows(static_cast<extended>(item.y0), static_cast<extended>(item.y1), s.near, s.far, box.top,
           box.bottom);
    return box;
}

// A view the search has found: the item's kind in block `at`.
struct candidate {
    maze_block at;
    maze_face_kind kind;
    int32_t face;
};

bool candidate_before(const candidate& a, const candidate& b) {
    return draw_key(a.at, a.kind, a.face) < draw_key(b.at, b.kind, b.face);
}

// The views of the field: every item's kinds in every block whose box meets the window, depth
// by depth from the nearest. At each depth the columns go out from the centre to either side
// until the block's edge toward the centre lies beyond the window's edge for every item (the
// columns only move outward from there); where no item of a depth meets the window's rows, no
// column of it can be seen. Refuses a field of more views than can be built.
std::vector<candidate> search_field(const maze_projection& p, const std::vector<field_item>& items,
                                    int32_t nearest_depth, int32_t depth_levels) {
    const pixel_bounds& window = p.bounds();
    std::vector<candidate> found;
    for (int32_t d = nearest_depth; d <= depth_levels; ++d) {
        for (const int32_t step : {1, -1}) {
            for (int32_t j = step == 1 ? 0 : -1; std::abs(j) <= farthest_column; j += step) {
                bool beyond = true;
                for (const field_item& item : items) {
                    const maze_block at{d, j};
                    const int64_t inner = step == 1 ? item.x0 : item.x1;
                    const screen_box edge = item.object ? front_box(p, item, at, inner, inner)
                                                        : deep_box(p, item, at, inner, inner);
                    if (!edge.seen || edge.bottom < window.top || edge.top > window.bottom)
                        continue;
                    if (step == 1 ? edge.left <= window.right : edge.right >= window.left)
                        beyond = false;
                    if (item.face == 0) {
                        const screen_box cube = deep_box(p, item, at, item.x0, item.x1);
                        if (cube.in(window)) found.push_back({at, maze_face_kind::front, 0});
                        continue;
                    }
                    if (front_box(p, item, at, item.x0, item.x1).in(window))
                        found.push_back(
                            {at, item.object ? maze_face_kind::object : maze_face_kind::front,
                             item.face});
                    if (j != 0 && item.has_sides && edge.in(window))
                        found.push_back({at, maze_face_kind::side, item.face});
                }
                if (static_cast<int64_t>(found.size()) > max_face_views) {
                    if (d - 1 >= 1)
                        throw error("The maze's field of view of " + std::to_string(depth_levels) +
                                    " depth levels needs more than the " +
                                    std::to_string(max_face_views) +
                                    " face views it can build: lower the depth levels to " +
                                    std::to_string(d - 1));
                    throw error("The maze's field of view needs more than the " +
                                std::to_string(max_face_views) +
                                " face views it can build, whatever the depth levels");
                }
                if (beyond) break;
            }
        }
    }
    return found;
}

// The progress window shown for `steps` views while it lives, as a series shows it (and tells
// of no view), and closed again on every way out.
class progress_shown {
  public:
    progress_shown(engine& e, int64_t steps) : window_(e.progress_window) {
        show_view_progress(e, steps);
    }
    ~progress_shown() { window_.close(); }
    progress_shown(const progress_shown&) = delete;
    progress_shown& operator=(const progress_shown&) = delete;

  private:
    progress& window_;
};

// The depth of the eye's own cell: the eye stands at depth -offset_z, and depth level d
// reaches from (d - 1)·W to d·W.
int32_t eye_depth(const maze_projection& p, double offset_z) {
    if (p.width() <= 0) return 1;
    // In doubles, which every processor rounds alike: it only chooses the depths to search.
    const double cells = std::floor(-offset_z / p.width()) + 1;
    if (cells >= 1) return 1;
    if (cells < -max_face_views) return -static_cast<int32_t>(max_face_views) - 1;
    return static_cast<int32_t>(cells);
}

// Face 1: the point file read and assembled as a series does, its points' file coordinates
// returned for their squares.
std::vector<file_point> read_face_one(engine& e) {
    face_model& m = e.model;
    std::vector<file_point> read;
    m.record_count = read_point_file(point_file_name, m.file_bytes, m.straight_model);
    read.resize(static_cast<std::size_t>(m.record_count));
    for (int32_t j = 1; j <= m.record_count; ++j)
        read[static_cast<std::size_t>(j - 1)] = {m.straight_model[j].x, m.straight_model[j].y};
    assemble_records(m, e.settings, {face_kind::front, face_kind::side}, model_use::straight);
    tell_of_points_outside_file_size(e);
    return read;
}

using wall_faces = std::array<wall_face, maze_wall_faces + 1>;
using object_faces = std::array<object_face, maze_objects>;

// What `import` makes of the picture `file`, its failure naming the file.
template <class importer>
auto imported_from(const std::string& file, const importer& import) {
    try {
        return import();
    } catch (error& failure) {
        failure.concerning_file(file);
        throw;
    }
}

// The faces the map uses (outside the map is face 1), each from its picture.
wall_faces import_wall_faces(engine& e, const maze_map& map, const std::vector<file_point>& read,
                             int32_t face_width, int32_t face_height, maze_views& views) {
    wall_faces faces;
    views.faces[1] = true;
    for (int32_t face = 2; face <= maze_wall_faces; ++face)
        views.faces[static_cast<std::size_t>(face)] = map.first_use[face].line != 0;
    for (int32_t face = 1; face <= maze_wall_faces; ++face) {
        const std::string& file = e.maze.wall_files[static_cast<std::size_t>(face)];
        if (!views.faces[static_cast<std::size_t>(face)]) continue;
        if (face == 1 && file.empty()) {
            faces[1] = wall_face_of_model(e.model, read);
            continue;
        }
        std::function<void()> no_ink;
        if (e.no_ink_found) no_ink = [&] { e.no_ink_found(file); };
        faces[static_cast<std::size_t>(face)] = imported_from(file, [&] {
            return import_wall_face(file, e.settings, face_width, face_height, no_ink);
        });
    }
    return faces;
}

// The objects the map holds, each from its picture.
object_faces import_objects(const engine& e, const maze_map& map, int32_t face_width,
                            int32_t face_height, maze_views& views) {
    object_faces objects;
    for (int32_t k = 0; k < maze_objects; ++k) {
        if (map.first_object[k].line == 0) continue;
        views.object_letters[static_cast<std::size_t>(k)] = true;
        const std::string& file = e.maze.object_files[static_cast<std::size_t>(k)];
        const uint8_t key[3] = {e.maze.object_key[0], e.maze.object_key[1], e.maze.object_key[2]};
        objects[static_cast<std::size_t>(k)] = imported_from(file, [&] {
            return import_object_face(file, e.settings, face_width, face_height, key);
        });
    }
    return objects;
}

void tell_of_narrow_wall_faces(engine& e, const maze_views& views, const wall_faces& faces,
                               int32_t face_width) {
    for (int32_t face = 1; face <= maze_wall_faces; ++face) {
        const wall_face& f = faces[static_cast<std::size_t>(face)];
        if (!views.faces[static_cast<std::size_t>(face)] || f.empty() || !e.narrow_wall_face)
            continue;
        if (f.x1 - f.x0 < face_width) {
            const std::string& file = e.maze.wall_files[static_cast<std::size_t>(face)];
            e.narrow_wall_face(face, file.empty() ? std::string(point_file_name) : file,
                               f.x1 - f.x0, face_width);
        }
    }
}

// The field of view: what every face, and the floor, reaches.
std::vector<field_item> field_items(const maze_views& views, const wall_faces& faces,
                                    const object_faces& objects, bool floor_lines,
                                    int32_t face_width, int32_t face_height) {
    std::vector<field_item> items;
    for (int32_t face = 1; face <= maze_wall_faces; ++face) {
        const wall_face& f = faces[static_cast<std::size_t>(face)];
        if (views.faces[static_cast<std::size_t>(face)] && !f.empty())
            items.push_back({face, f.x0, f.x1, f.y0, f.y1, f.has_sides});
    }
    for (int32_t k = 0; k < maze_objects; ++k) {
        const object_face& o = objects[static_cast<std::size_t>(k)];
        if (o.empty()) continue;
        field_item item{'a' + k, INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, false, true};
        for (const std::vector<face_square>* squares : {&o.ink, &o.paper})
            for (const face_square& q : *squares) {
                item.x0 = std::min(item.x0, q.x0);
                item.x1 = std::max(item.x1, q.x1);
                item.y0 = std::min(item.y0, q.y0);
                item.y1 = std::max(item.y1, q.y1);
            }
        items.push_back(item);
    }
    if (floor_lines) items.push_back({0, 0, face_width, 0, face_height, true});
    return items;
}

// Each view found painted into its list; a view that shows nothing is dropped.
void paint_views(engine& e, const maze_projection& p, int32_t face_height,
                 const std::vector<candidate>& found, const wall_faces& faces,
                 const object_faces& objects, maze_views& views) {
    std::vector<divisor_run> runs;
    for (const candidate& c : found) {
        std::vector<maze_view>& into = c.face == 0                        ? views.floors
                                       : c.kind == maze_face_kind::object ? views.objects
                                                                          : views.walls;
        into.emplace_back();
        maze_view& view = into.back();
        view.at = c.at;
        view.kind = c.kind;
        view.face = c.face;
        std::memset(&view.ink, 0, sizeof view.ink);
        std::memset(&view.coverage, 0, sizeof view.coverage);
        if (c.face == 0)
            paint_lines(p, face_height, c.at, view, runs);
        else if (c.kind == maze_face_kind::object)
            paint_object(p, objects[static_cast<std::size_t>(c.face - 'a')], c.at, view);
        else if (c.kind == maze_face_kind::front)
            paint_front(p, faces[static_cast<std::size_t>(c.face)], c.at, view);
        else
            paint_side(p, faces[static_cast<std::size_t>(c.face)], c.at, view, runs);
        find_cells(view);
        if (view.empty()) into.pop_back();
        e.progress_window.set_position(e.progress_window.position() + 1);
    }
}

// The blocks that some view shows, depth by depth from the nearest, from the left.
void list_blocks(maze_views& views) {
    for (const std::vector<maze_view>* list : {&views.walls, &views.objects, &views.floors})
        for (const maze_view& view : *list)
            if (std::find(views.blocks.begin(), views.blocks.end(), view.at) == views.blocks.end())
                views.blocks.push_back(view.at);
    std::sort(views.blocks.begin(), views.blocks.end(),
              [](const maze_block& a, const maze_block& b) {
                  return std::pair{a.d, a.j} < std::pair{b.d, b.j};
              });
}

}  // namespace

maze_views build_maze_views(engine& e, const maze_map& map) {
    bool has_object[maze_objects] = {};
    for (int32_t k = 0; k < maze_objects; ++k)
        has_object[k] = !e.maze.object_files[static_cast<std::size_t>(k)].empty();
    check_map_objects(map, has_object);

    std::vector<file_point> read = read_face_one(e);
    const maze_settings settings = read_maze_settings(e);
    // The sizes as the settings give them (a point file of one record leaves the model's).
    const int32_t face_width = settings.face_width, face_height = settings.face_height;
    const maze_projection p(face_width, face_height, settings, e.maze.window);

    maze_views views;
    views.depth_levels = settings.depth_levels;
    views.window = e.maze.window;
    const wall_faces faces = import_wall_faces(e, map, read, face_width, face_height, views);
    read = {};
    const object_faces objects = import_objects(e, map, face_width, face_height, views);
    tell_of_narrow_wall_faces(e, views, faces, face_width);

    const std::vector<field_item> items =
        field_items(views, faces, objects, e.maze.floor_lines, face_width, face_height);
    views.nearest_depth = eye_depth(p, settings.offset_z);
    std::vector<candidate> found;
    if (settings.depth_levels >= 1 && !items.empty())
        found = search_field(p, items, views.nearest_depth, settings.depth_levels);

    // The progress counts the views, as a series counts its own.
    const progress_shown shown(e,
                               settings.depth_levels >= 1 ? static_cast<int64_t>(found.size()) : 0);
    std::stable_sort(found.begin(), found.end(), candidate_before);
    paint_views(e, p, face_height, found, faces, objects, views);
    list_blocks(views);
    return views;
}

}  // namespace vistrel
