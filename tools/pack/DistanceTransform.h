// One line of the squared Euclidean distance transform, shared by the picture writer and the
// image importer to find each region's largest inscribed circle.
#pragma once

namespace pack {

// Felzenszwalb and Huttenlocher's lower envelope of parabolas over one line of n samples:
// d[q] = min over p of (q - p)^2 + f[p]. v (n ints) and z (n + 1 floats) are scratch space.
void distance1d(const float* f, int n, float* d, int* v, float* z);

} // namespace pack
