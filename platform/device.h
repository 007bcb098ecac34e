// device.h — facts about the device and the build that screens ask for.
//
// Uniform random numbers (one generator for the main thread, seedable so tests and
// scripted runs repeat) and the app's package identifier: the build setting
// TINTORA_PACKAGE_ID unless a desktop run overrides it (--package-id).
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// A uniform random number in [0, 1], both ends included. Main thread only.
float randomValue();

// A uniform random whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
int randomRange(int minInclusive, int maxExclusive);

// Restarts the generator from a fixed seed, so the numbers that follow repeat run after run.
void seedRandom(uint32_t seed);

// The app's package identifier (for example "com.quorvane.tintora").
const std::string& packageId();

// Replaces the package identifier for the rest of the run; an empty text restores the build setting.
void setPackageId(std::string id);

} // namespace plat
