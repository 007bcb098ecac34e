// Generators.h — procedural artwork: mandalas, flowers, landscapes, stained glass, tilings,
// quilts, sea scenes and night skies, drawn as SVG from a small description.
//
// A description is a JSON object: "kind" (one of generatorKinds()), "seed" (any integer;
// the same seed always draws the same picture), "palette" (one of paletteNames()) and
// kind-specific sizes ("symmetry", "rings", "count", "cells", ...; see each generator).
// Variants, each chosen by a key of its own (descriptions without it draw what they always
// drew, so saved progress on a picture stays valid): mandala "style" "lace" | "star";
// flowers "style" "meadow" | "tulip"; landscape "fields" (rows of plots, with "columns",
// "river", "houses"); glass "layout" "rose" ("rings", "spokes"); tiling "pattern"
// "triangle" | "scales"; quilt "style" "star" | "cabin" ("rounds"); ocean "coral",
// "jellyfish"; nightsky "aurora", "lanterns".
// Every shape is outlined in black so that neighbouring regions never touch, and the
// drawing is 1024 × 1024 user units.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace pack {

std::vector<std::string> generatorKinds();
std::vector<std::string> paletteNames();

// SVG text for a description; false with a message for an unknown kind or palette, or a
// size out of its range.
bool generateArtwork(const nlohmann::json& description, std::string& svg, std::string& error);

} // namespace pack
