/*
 * Finds the lowest of n parabolas at every sample in two passes, the first building the envelope,
 * the second reading it from left to right.
 */
#include "tools/pack/DistanceTransform.h"

#include <limits>

namespace pack {

void distance1d(const float* f, int n, float* d, int* v, float* z) {
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<float>::infinity();
    z[1] = std::numeric_limits<float>::infinity();
    for (int q = 1; q < n; ++q) {
        float s;
        for (;;) {
            const int p = v[k];
            // Where parabola q drops below p: f = {0, 4} gives (5 - 0) / 2 = 2.5.
            s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.0f * (q - p));
            if (s > z[k] || k == 0)
                break;
            --k;
        }
        // Holds when f[p] is infinite and f[q] finite: q replaces p.
        if (s <= z[k] && k == 0) {
            v[0] = q;
            z[0] = -std::numeric_limits<float>::infinity();
            z[1] = std::numeric_limits<float>::infinity();
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q)
            ++k;
        const float dq = float(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

} // namespace pack
