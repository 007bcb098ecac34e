/*
 * Works on Lab pixels in three steps: an edge-keeping blur, the choice of a small set of colours,
 * and the mapping of pixels to indices into that set. choosePalette samples the image area, seeds
 * and refines centres by k-means, and turns them into weighted clusters that later steps only move
 * or join. assignPalette then needs the palette in its final order, because the bytes it returns
 * are positions in it. The only random numbers come from a generator local to choosePalette, and
 * the per-row work reads shared input but writes just its own rows.
 */
#include "import/Stages.h"
#include "tools/pack/ColorDistance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace imp {

namespace {

using Lab3 = std::array<float, 3>;

// Returns the squared distance, which is enough for comparing and saves a root per call. Limits
// tested against it must be squared too.
float dist2(const float* a, const float* b) {
    const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// A fixed-seed generator, so that the palette never depends on the run.
struct SplitMix {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // can be 0 but never reaches 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Colours closer than this are merged; a little above the 10 players need, so that rounding
// to 8-bit colours cannot bring a pair under it.
constexpr float Distinct = 10.6f;
constexpr float White[3] = {100, 0, 0};

// A palette colour in the making: the mean of its samples and how many samples it stands for. The
// weight must stay above zero, since mergeInto divides by the sum of two of them.
struct Cluster {
    Lab3 centre;
    double weight;
};

// Takes the weighted mean, so a large cluster hardly moves when a small one joins it: L 95 with
// weight 3 and L 91 with weight 1 give L 94 with weight 4. The old weight of a is needed for all
// three channels, so it is replaced last.
void mergeInto(Cluster& a, const Cluster& b) {
    const double w = a.weight + b.weight;
    for (int c = 0; c < 3; ++c)
        a.centre[c] = float((a.centre[c] * a.weight + b.centre[c] * b.weight) / w);
    a.weight = w;
}

} // namespace

LabImage smooth(const LabImage& in, unsigned threads) {
    constexpr int R = 2;
    constexpr float sigmaSpace = 1.5f, sigmaRange = 7.0f;
    float spatial[2 * R + 1][2 * R + 1];
    for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx)
            spatial[dy + R][dx + R] = std::exp(-(dx * dx + dy * dy) / (2 * sigmaSpace * sigmaSpace));
    // Range weights by squared ΔE, in steps of 1 up to 4 σ.
    constexpr int RangeSteps = int(16 * sigmaRange * sigmaRange) + 1;
    // The table has 16 · 49 + 1 = 785 entries, indexed by squared distance. The last, 784 = 28²,
    // weighs exp(-8), about 0.0003, so leaving out anything farther hardly changes the mean.
    std::vector<float> range(RangeSteps);
    for (int i = 0; i < RangeSteps; ++i)
        range[i] = std::exp(-float(i) / (2 * sigmaRange * sigmaRange));

    LabImage out{in.width, in.height, std::vector<float>(in.lab.size())};
    const int W = in.width, H = in.height;
    forRows(H, threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            for (int x = 0; x < W; ++x) {
                const float* c = in.lab.data() + (size_t(y) * W + x) * 3;
                float acc[3] = {0, 0, 0}, total = 0;
                for (int dy = -R; dy <= R; ++dy) {
                    // Rows and columns beyond the edge repeat the edge pixel, so border pixels
                    // still get a full 5 × 5 window.
                    const int yy = std::clamp(y + dy, 0, H - 1);
                    for (int dx = -R; dx <= R; ++dx) {
                        const int xx = std::clamp(x + dx, 0, W - 1);
                        const float* p = in.lab.data() + (size_t(yy) * W + xx) * 3;
                        const int d = int(dist2(c, p));
                        // This test also guards the table lookup below. The centre pixel has
                        // distance 0 and weight 1, so it is never skipped and total cannot be zero
                        // at the division.
                        if (d >= RangeSteps)
                            continue;
                        const float w = spatial[dy + R][dx + R] * range[d];
                        acc[0] += p[0] * w;
                        acc[1] += p[1] * w;
                        acc[2] += p[2] * w;
                        total += w;
                    }
                }
                float* o = out.lab.data() + (size_t(y) * W + x) * 3;
                for (int k = 0; k < 3; ++k)
                    o[k] = acc[k] / total;
            }
        }
    });
    return out;
}

// Returns colours in Lab, darkest first. A wanted of zero or less starts from MaxColours and lets
// the clusters decide the count. Even a positive count is only an upper limit, since duplicates,
// empty clusters and the final spacing can each leave fewer. The image area must hold at least one
// pixel, or there is no sample to seed from.
std::vector<Lab3> choosePalette(const LabImage& image, const Fitted& where, int wanted) {
    // Samples on a grid over the image area (about 64 000 of them).
    std::vector<Lab3> samples;
    // The step is cut to a whole number: an area of 1024 × 1024 gives step 4 and 65536 samples,
    // but 1024 × 512 gives 2.83, so step 2 and 131072 samples.
    const int step = std::max(1, int(std::sqrt(double(where.w) * where.h / 65536.0)));
    for (int y = where.y0; y < where.y0 + where.h; y += step) {
        for (int x = where.x0; x < where.x0 + where.w; x += step) {
            const float* p = image.lab.data() + (size_t(y) * image.width + x) * 3;
            samples.push_back({p[0], p[1], p[2]});
        }
    }
    const int k = std::clamp(wanted > 0 ? wanted : MaxColours, 1, int(samples.size()));

    // k-means++ seeding.
    SplitMix rng{0x7417057a5eedull};
    std::vector<Lab3> centres;
    centres.push_back(samples[rng.next() % samples.size()]);
    std::vector<float> nearest(samples.size(), std::numeric_limits<float>::infinity());
    while (int(centres.size()) < k) {
        double total = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            // Only the newest centre has to be compared, because nearest already holds the minimum
            // over the earlier ones.
            nearest[i] = std::min(nearest[i], dist2(samples[i].data(), centres.back().data()));
            total += nearest[i];
        }
        if (total <= 0)
            break; // fewer distinct colours than asked for
        // Walks the samples until the running sum passes a random point, so each is picked in
        // proportion to its squared distance from the centres. A sample equal to a centre
        // subtracts nothing and cannot be picked here. The last sample is the fallback if rounding
        // leaves pick at zero or above.
        double pick = rng.unit() * total;
        size_t chosen = samples.size() - 1;
        for (size_t i = 0; i < samples.size(); ++i) {
            pick -= nearest[i];
            if (pick < 0) {
                chosen = i;
                break;
            }
        }
        centres.push_back(samples[chosen]);
    }

    // Lloyd iterations.
    std::vector<int> owner(samples.size(), -1);
    std::vector<double> weight(centres.size());
    for (int iteration = 0; iteration < 30; ++iteration) {
        bool changed = false;
        for (size_t i = 0; i < samples.size(); ++i) {
            int best = 0;
            float bestD = std::numeric_limits<float>::infinity();
            for (size_t c = 0; c < centres.size(); ++c) {
                const float d = dist2(samples[i].data(), centres[c].data());
                if (d < bestD) {
                    bestD = d;
                    best = int(c);
                }
            }
            changed |= owner[i] != best;
            owner[i] = best;
        }
        std::vector<std::array<double, 3>> sum(centres.size(), {0, 0, 0});
        std::fill(weight.begin(), weight.end(), 0.0);
        for (size_t i = 0; i < samples.size(); ++i) {
            for (int c = 0; c < 3; ++c)
                sum[owner[i]][c] += samples[i][c];
            weight[owner[i]] += 1;
        }
        // A centre that owns no samples keeps its place, which avoids a division by zero. If it is
        // still empty at the end, it gets no cluster.
        for (size_t c = 0; c < centres.size(); ++c)
            if (weight[c] > 0)
                for (int j = 0; j < 3; ++j)
                    centres[c][j] = float(sum[c][j] / weight[c]);
        if (!changed)
            break;
    }
    std::vector<Cluster> clusters;
    for (size_t c = 0; c < centres.size(); ++c)
        if (weight[c] > 0)
            clusters.push_back({centres[c], weight[c]});

    // With no count asked for, clusters whose joining costs the image less than 1 ΔE² of mean
    // squared error are joined (Ward): flat drawings keep their few colours, photos their many.
    auto closestPair = [&](auto cost) {
        std::pair<size_t, size_t> best{0, 0};
        double bestCost = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < clusters.size(); ++i)
            for (size_t j = i + 1; j < clusters.size(); ++j) {
                const double c = cost(clusters[i], clusters[j]);
                if (c < bestCost) {
                    bestCost = c;
                    best = {i, j};
                }
            }
        return std::pair{best, bestCost};
    };
    auto join = [&](std::pair<size_t, size_t> pair) {
        mergeInto(clusters[pair.first], clusters[pair.second]);
        // Erasing the later index leaves the earlier one valid, but shifts the clusters behind it,
        // so indices held from before a join must not be used again.
        clusters.erase(clusters.begin() + std::ptrdiff_t(pair.second));
    };
    if (wanted <= 0) {
        const double n = double(samples.size());
        while (int(clusters.size()) > MinColours) {
            const auto [pair, cost] = closestPair([&](const Cluster& a, const Cluster& b) {
                // Ward cost per sample. Two clusters with half the samples each cost d² / 4 and
                // join below ΔE 2, while one with 1 % beside one with 99 % costs about 0.0099 d²
                // and joins up to about ΔE 10.
                return a.weight * b.weight / (a.weight + b.weight) * dist2(a.centre.data(), b.centre.data()) /
                       n;
            });
            if (cost >= 1.0)
                break;
            join(pair);
        }
    }

    // Every colour ΔE 10 from every other and from the white of uncoloured regions.
    // Each round moves a colour away from white or joins two, so a few hundred always suffice.
    for (int round = 0; round < 1000; ++round) {
        bool moved = false;
        for (Cluster& c : clusters) {
            const float d = std::sqrt(dist2(c.centre.data(), White));
            // The slack of 0.01 keeps a colour that was just placed at Distinct from being moved
            // again because of rounding, which would keep the loop going.
            if (d >= Distinct - 0.01f)
                continue;
            // A colour practically equal to white gives no usable direction and would divide by
            // almost zero, so it goes straight down in lightness. Others move along their own
            // line: L 95 without chroma has d = 5, is scaled by 2.12 and ends at L 89.4.
            if (d < 1e-3f)
                c.centre = {100 - Distinct, 0, 0};
            else
                for (int j = 0; j < 3; ++j)
                    c.centre[j] = White[j] + (c.centre[j] - White[j]) * (Distinct / d);
            moved = true;
        }
        const auto [pair, d2] = closestPair([](const Cluster& a, const Cluster& b) {
            return double(dist2(a.centre.data(), b.centre.data()));
        });
        if (clusters.size() > 1 && d2 < double(Distinct) * Distinct) {
            join(pair);
            // The joined mean may lie near white or near a third colour, so the round starts over
            // before the 8-bit check.
            continue;
        }
        // The 8-bit colours are what players see: check those too.
        bool close = false;
        for (size_t i = 0; i < clusters.size() && !close; ++i) {
            const plat::Color32 a = labToColor(clusters[i].centre.data());
            if (pack::deltaE(a, {255, 255, 255, 255}) < pack::MinDistinctDeltaE) {
                clusters[i].centre[0] -= 1; // darker, away from white
                close = moved = true;
            }
            for (size_t j = i + 1; j < clusters.size() && !close; ++j)
                if (pack::deltaE(a, labToColor(clusters[j].centre.data())) < pack::MinDistinctDeltaE) {
                    // The indices are stale after this join. Setting close ends both loops before
                    // they are used again, and the next round checks the shorter list from the
                    // start.
                    join({i, j});
                    close = true;
                }
        }
        if (!close && !moved)
            break;
    }
    // Darkest first: palette order is stable and reads naturally.
    std::sort(clusters.begin(), clusters.end(), [](const Cluster& a, const Cluster& b) {
        return a.centre[0] != b.centre[0] ? a.centre[0] < b.centre[0] : a.centre[1] < b.centre[1];
    });
    std::vector<Lab3> palette;
    for (const Cluster& c : clusters)
        palette.push_back(c.centre);
    return palette;
}

// Returns one palette index per pixel. Indices are bytes and the tally below has 256 slots, so the
// palette may hold at most 256 colours. Equal distances go to the lower index.
std::vector<uint8_t> assignPalette(const LabImage& image, const std::vector<Lab3>& palette,
                                   unsigned threads) {
    const int W = image.width, H = image.height;
    std::vector<uint8_t> nearest(size_t(W) * H);
    forRows(H, threads, [&](int begin, int end) {
        for (size_t p = size_t(begin) * W; p < size_t(end) * W; ++p) {
            uint8_t best = 0;
            float bestD = std::numeric_limits<float>::infinity();
            for (size_t c = 0; c < palette.size(); ++c) {
                const float d = dist2(image.lab.data() + p * 3, palette[c].data());
                if (d < bestD) {
                    bestD = d;
                    best = uint8_t(c);
                }
            }
            nearest[p] = best;
        }
    });
    // Three majority passes: a pixel takes the index most of its 3 × 3 neighbourhood has,
    // when that is at least five of nine. Speckle goes and borders straighten.
    std::vector<uint8_t> out(nearest.size());
    for (int pass = 0; pass < 3; ++pass) {
        forRows(H, threads, [&](int begin, int end) {
            int count[256];
            for (int y = begin; y < end; ++y) {
                for (int x = 0; x < W; ++x) {
                    // Without a majority the pixel keeps its index from the previous pass.
                    uint8_t keep = nearest[size_t(y) * W + x];
                    std::fill(count, count + palette.size(), 0);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            // Clamping counts edge pixels more than once. In a corner the pixel
                            // itself counts four times, its two side neighbours twice each and the
                            // diagonal one once.
                            const int yy = std::clamp(y + dy, 0, H - 1), xx = std::clamp(x + dx, 0, W - 1);
                            // Two indices cannot both reach five of nine, so the order of the
                            // visits does not matter.
                            if (++count[nearest[size_t(yy) * W + xx]] >= 5)
                                keep = nearest[size_t(yy) * W + xx];
                        }
                    out[size_t(y) * W + x] = keep;
                }
            }
        });
        // Each pass reads one buffer and writes the other, so rows never see half-finished results
        // from another band. After the swap the newest result is in nearest, which is why that one
        // is returned.
        std::swap(out, nearest);
    }
    return nearest;
}

} // namespace imp
