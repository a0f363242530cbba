// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace vistrel::testing {

// What a move leads to: nowhere, a place to go on from (set by the step), or the goal.
enum class move_leads { nowhere, on, to_goal };

// The fewest moves (letters of `moves`, tried in their order at each place) from `from` to a
// move that `step(p, move, q)` says reaches the goal, or "" when none does. `step` starts with q
// as p and sets q to where a move that goes on leads.
template <class place, class stepper>
std::string shortest_moves(const place& from, std::string_view moves, const stepper& step) {
    std::map<place, std::string> ways{{from, ""}};
    std::deque<place> next{from};
    while (!next.empty()) {
        const place p = next.front();
        next.pop_front();
        for (char move : moves) {
            place q = p;
            const move_leads leads = step(p, move, q);
            if (leads == move_leads::to_goal) return ways[p] + move;
            if (leads == move_leads::nowhere) continue;
            if (ways.emplace(q, ways[p] + move).second) next.push_back(q);
        }
    }
    return "";
}

}  // namespace vistrel::testing
