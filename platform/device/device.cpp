/*
 * Keeps one random engine and one package id for the process, each a function-local static built
 * on first use. seedRandom restarts the sequence that randomValue and randomRange both draw from.
 */
#include "platform/device.h"

#include <random>

namespace plat {

namespace {

std::mt19937& generator() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

std::string& packageIdStorage() {
    static std::string id = TINTORA_PACKAGE_ID;
    return id;
}

} // namespace

float randomValue() {
    // Dividing by the largest draw (not by its successor) puts 1 itself in the range.
    const uint32_t draw = generator()();
    return static_cast<float>(static_cast<double>(draw) / static_cast<double>(std::mt19937::max()));
}

int randomRange(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // The distribution includes both ends, hence the minus one: (0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> pick(minInclusive, maxExclusive - 1);
    return pick(generator());
}

void seedRandom(uint32_t seed) {
    generator().seed(seed);
}

const std::string& packageId() {
    return packageIdStorage();
}

void setPackageId(std::string id) {
    packageIdStorage() = id.empty() ? std::string(TINTORA_PACKAGE_ID) : std::move(id);
}

} // namespace plat
