/*
 * Splits a canvas of palette indices into connected regions and joins regions until each is roomy
 * enough and their number is within a cap. mergeRegions drives the work in rounds: label, measure
 * clearance and area, pick candidates, join them to neighbours, recolour. Joining only changes
 * colours, and the next round's labelling turns that into new ids. Both arrays must cover the
 * whole canvas, row by row, because neighbours are found by adding or subtracting the canvas
 * width.
 */
#include "import/Stages.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/DistanceTransform.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace imp {

namespace {

constexpr int N = pack::CanvasSize;
// A region needs a pixel this far (squared, pixels) from every border pixel: one pixel more
// than the writer's tap radius, because the outline drawn on the border covers about one.
constexpr float MinClear2 = 9.0f;

// For every pixel, the squared distance to the nearest border pixel (one with a 4-neighbour
// of another region, or on the canvas edge).
std::vector<float> borderDistance(const std::vector<int32_t>& ids) {
    std::vector<float> grid(size_t(N) * N);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            const size_t p = size_t(y) * N + x;
            const int32_t id = ids[p];
            // The edge tests come first, so the neighbour lookups after them never leave the
            // array.
            const bool border = x == 0 || y == 0 || x == N - 1 || y == N - 1 || ids[p - 1] != id ||
                                ids[p + 1] != id || ids[p - N] != id || ids[p + N] != id;
            grid[p] = border ? 0.0f : 1e20f;
        }
    }
    std::vector<float> f(N), d(N), z(N + 1);
    std::vector<int> v(N);
    // The squared distance splits by axis: the column pass finds the vertical part and the row
    // pass adds the horizontal one. Canvas edges are border pixels, so each column has at least
    // two zeros to measure from.
    for (int x = 0; x < N; ++x) {
        for (int y = 0; y < N; ++y)
            f[y] = grid[size_t(y) * N + x];
        pack::distance1d(f.data(), N, d.data(), v.data(), z.data());
        for (int y = 0; y < N; ++y)
            grid[size_t(y) * N + x] = d[y];
    }
    for (int y = 0; y < N; ++y) {
        float* row = grid.data() + size_t(y) * N;
        // The row is copied first because the result is written back over it.
        std::copy(row, row + N, f.begin());
        pack::distance1d(f.data(), N, row, v.data(), z.data());
    }
    return grid;
}

// Finds the root of a region's joined group. Each step points a at its grandparent, which shortens
// the path for later calls.
int32_t find(std::vector<int32_t>& parent, int32_t a) {
    while (parent[a] != a)
        a = parent[a] = parent[parent[a]];
    return a;
}

} // namespace

// Numbers the regions from 0 in the order their first pixel is met row by row, so equal input
// gives equal ids. Pixels touching only at a corner do not connect. An explicit stack is used, as
// one region can cover the whole canvas, far too deep for recursion.
int32_t labelRegions(const std::vector<uint8_t>& colours, std::vector<int32_t>& ids) {
    ids.assign(colours.size(), -1);
    std::vector<int32_t> stack;
    int32_t next = 0;
    for (size_t start = 0; start < colours.size(); ++start) {
        if (ids[start] >= 0)
            continue;
        const uint8_t c = colours[start];
        ids[start] = next;
        stack.push_back(int32_t(start));
        while (!stack.empty()) {
            const int32_t p = stack.back();
            stack.pop_back();
            const int x = p % N, y = p / N;
            const int32_t around[4] = {x > 0 ? p - 1 : -1, x + 1 < N ? p + 1 : -1, y > 0 ? p - N : -1,
                                       y + 1 < N ? p + N : -1};
            for (int32_t q : around) {
                if (q >= 0 && ids[q] < 0 && colours[q] == c) {
                    // Marked when pushed, not when popped, so no pixel gets on the stack twice.
                    ids[q] = next;
                    stack.push_back(q);
                }
            }
        }
        ++next;
    }
    return next;
}

int32_t mergeRegions(std::vector<uint8_t>& colours, size_t cap, std::vector<int32_t>& ids,
                     const std::atomic<bool>* cancel) {
    for (int round = 0;; ++round) {
        const int32_t n = labelRegions(colours, ids);
        // All exits lie between a fresh labelling and the recolouring, so ids, colours and the
        // returned count match. Stopping on the round limit or a cancel can leave small regions or
        // more than cap of them.
        if (n <= 1 || round >= 200 || (cancel && cancel->load()))
            return n;
        const std::vector<float> clear = borderDistance(ids);
        std::vector<float> best(n, 0.0f);
        std::vector<int64_t> area(n, 0);
        std::vector<uint8_t> colourOf(n, 0);
        for (size_t p = 0; p < ids.size(); ++p) {
            best[ids[p]] = std::max(best[ids[p]], clear[p]);
            ++area[ids[p]];
            colourOf[ids[p]] = colours[p];
        }
        std::vector<int32_t> candidates;
        for (int32_t r = 0; r < n; ++r)
            if (best[r] < MinClear2)
                candidates.push_back(r);
        // The cap applies only once all regions are roomy enough, since joining the cramped ones
        // may already bring the number down.
        if (candidates.empty()) {
            if (size_t(n) <= cap)
                return n;
            // Too many regions for the detail asked for: the smallest go first.
            std::vector<int32_t> order(n);
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(),
                      [&](int32_t a, int32_t b) { return area[a] != area[b] ? area[a] < area[b] : a < b; });
            // With 200 regions and a cap of 160, the 40 smallest by area become candidates.
            candidates.assign(order.begin(), order.begin() + std::ptrdiff_t(size_t(n) - cap));
        }
        std::sort(candidates.begin(), candidates.end(), [&](int32_t a, int32_t b) {
            if (best[a] != best[b])
                return best[a] < best[b];
            return area[a] != area[b] ? area[a] < area[b] : a < b;
        });

        // Border lengths (pixel edges) between each candidate and its neighbours.
        std::vector<int32_t> slot(n, -1);
        for (size_t i = 0; i < candidates.size(); ++i)
            slot[candidates[i]] = int32_t(i);
        std::vector<std::vector<std::pair<int32_t, int64_t>>> borders(candidates.size());
        auto count = [&](int32_t a, int32_t b) {
            if (slot[a] < 0)
                return;
            auto& list = borders[slot[a]];
            for (auto& [other, length] : list)
                if (other == b) {
                    ++length;
                    return;
                }
            list.push_back({b, 1});
        };
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                const size_t p = size_t(y) * N + x;
                const int32_t a = ids[p];
                // Looking only right and down meets each pixel edge once, and it is then counted
                // for both sides.
                if (x + 1 < N && ids[p + 1] != a) {
                    count(a, ids[p + 1]);
                    count(ids[p + 1], a);
                }
                if (y + 1 < N && ids[p + N] != a) {
                    count(a, ids[p + N]);
                    count(ids[p + N], a);
                }
            }
        }
        // Smallest first, each into the neighbour it shares the longest border with (ties to
        // the lower id); a region already joined elsewhere takes its partner with it.
        std::vector<int32_t> parent(n);
        std::iota(parent.begin(), parent.end(), 0);
        for (size_t i = 0; i < candidates.size(); ++i) {
            // Counted lengths are at least 1, so the first neighbour always replaces the -1 and
            // the tie rule never compares with it.
            int32_t target = -1;
            int64_t longest = 0;
            for (const auto& [other, length] : borders[i])
                if (length > longest || (length == longest && other < target)) {
                    longest = length;
                    target = other;
                }
            if (target < 0)
                continue;
            const int32_t a = find(parent, candidates[i]), t = find(parent, target);
            // The test matters when two candidates choose each other: the second finds both in one
            // group and must not link again. Since a's root goes under the target's, the target
            // side's colour wins. If A joins B and B later joins C, both take C's colour.
            if (a != t)
                parent[a] = t;
        }
        for (size_t p = 0; p < ids.size(); ++p) {
            const int32_t r = find(parent, ids[p]);
            // Uses the colours saved at the start of the round, as entries of this array are being
            // overwritten during the loop.
            colours[p] = colourOf[r];
        }
    }
}

} // namespace imp
