/*
 * Takes 8-bit sRGB to linear light, and from there either through a colour-blindness matrix back
 * to 8 bits or on to CIELAB, where distance is measured. deltaE does not simulate: for the
 * distance a colour-blind viewer sees, pass both colours through simulate first.
 */
#include "tools/pack/ColorDistance.h"

#include <cmath>

namespace pack {

namespace {

double linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labF(double t) {
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

// Clamps first, because the matrices can leave 0 to 1: pure green under protanopia gives a red of
// 1.052583, which becomes 255.
uint8_t encoded(double v) {
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(s * 255));
}

// Machado, Oliveira and Fernandes 2009, severity 1.0, rows R', G', B' of linear sRGB.
constexpr double machado[3][3][3] = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
};

} // namespace

const char* deficiencyName(Deficiency d) {
    switch (d) {
    case Deficiency::Protanopia:
        return "protanopia";
    case Deficiency::Deuteranopia:
        return "deuteranopia";
    case Deficiency::Tritanopia:
        return "tritanopia";
    }
    return "?";
}

plat::Color32 simulate(plat::Color32 c, Deficiency d) {
    const double in[3] = {linear(c.r), linear(c.g), linear(c.b)};
    // Indexed by the enum's value, so the matrices must stay in the order of Deficiency.
    const auto& m = machado[static_cast<int>(d)];
    uint8_t out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = encoded(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2]);
    return {out[0], out[1], out[2], c.a};
}

Lab toLab(plat::Color32 c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    // Dividing by the white point makes white 1, 1, 1, so it lands at L 100 with a and b near 0.
    // Black gives labF 4/29, hence L = 116 · 4/29 - 16 = 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labF(x), fy = labF(y), fz = labF(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double deltaE(plat::Color32 p, plat::Color32 q) {
    const Lab a = toLab(p), b = toLab(q);
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

} // namespace pack
