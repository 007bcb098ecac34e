// ColorDistance.h — how far apart two colours look: CIELAB (D65) and the ΔE*ab distance.
#pragma once

#include "platform/geometry.h"

namespace pack {

// Colours closer than this look the same to players on a phone screen.
inline constexpr double MinDistinctDeltaE = 10.0;

struct Lab {
    double L = 0, a = 0, b = 0;
};

// sRGB (alpha ignored) to CIELAB under the D65 white point.
Lab toLab(plat::Color32 c);

// Euclidean distance in CIELAB (ΔE 1976).
double deltaE(plat::Color32 p, plat::Color32 q);

// The three dichromacies, simulated with the matrices of Machado, Oliveira and Fernandes
// (2009) at severity 1, applied to linear sRGB.
enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };
inline constexpr Deficiency AllDeficiencies[] = {Deficiency::Protanopia, Deficiency::Deuteranopia,
                                                 Deficiency::Tritanopia};
const char* deficiencyName(Deficiency d);

// How a colour looks to a viewer with the deficiency (alpha kept).
plat::Color32 simulate(plat::Color32 c, Deficiency d);

} // namespace pack
