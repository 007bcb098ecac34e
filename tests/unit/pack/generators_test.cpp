// The procedural generators: a description without a variant key draws exactly what it drew
// before the variants came (saved progress is keyed by the regions of that drawing), every
// variant makes a picture our build accepts, and a bad variant value is refused by name.
#include "platform/codec.h"
#include "tools/pack/Generators.h"
#include "tools/pack/Picture.h"

#include <gtest/gtest.h>

namespace {

// Feeds JSON descriptions to pack::generateArtwork and checks the SVG text or the error that comes
// back. Older drawings are pinned by digests, variants go on through pack::makePicture and must
// come out without refusals, and bad values must give false with a reason. The descriptions pass
// through one parser that throws on malformed JSON, so a slip in a test case stops the test and is
// not mistaken for a value the generator refused.
nlohmann::json parse(const char* text) {
    return nlohmann::json::parse(text);
}

// A digest covers the complete SVG text, so a different number format or order of attributes fails
// too, even where the picture looks the same. The second tiling case leaves out pattern and size
// and so pins their defaults as well.
TEST(Generators, DescriptionsWithoutAVariantDrawWhatTheyAlwaysDrew) {
    // MD5 of each drawing as the generators wrote it when these pictures were first shipped.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind": "mandala", "seed": 1, "palette": "sunset", "symmetry": 12, "rings": 5})",
         "86921dabdb30ed751ff3c888a8e47083"},
        {R"({"kind": "glass", "seed": 6, "palette": "glass", "cells": 60})",
         "8c82a59d151697906c6ab7e0eefdc523"},
        {R"({"kind": "flowers", "seed": 11, "palette": "garden", "count": 3, "petals": 6})",
         "2d780f83d3525a0be048cc54b833328f"},
        {R"({"kind": "landscape", "seed": 16, "palette": "sunset", "layers": 3, "trees": 6})",
         "156abcb716b1e6c5029ec975370c6525"},
        {R"({"kind": "tiling", "seed": 21, "palette": "earth", "pattern": "hex", "size": 140})",
         "d04fcf747641d65df78fbf8255c3cdf2"},
        {R"({"kind": "tiling", "seed": 3, "palette": "candy"})", "ef23b324245c54f51e1fa31c605f7199"},
        {R"({"kind": "quilt", "seed": 26, "palette": "earth", "blocks": 4})",
         "e5446f5f681a596b933b0a7568e35add"},
        {R"({"kind": "ocean", "seed": 31, "palette": "ocean", "fish": 4, "bubbles": 8})",
         "3f443df5ea14b937eaef50d544466fda"},
        {R"({"kind": "nightsky", "seed": 36, "palette": "night", "stars": 14, "buildings": 7})",
         "efed361c55ad5ba05d8d0627191dd6f8"},
    };
    for (const auto& [description, digest] : cases) {
        std::string svg, error;
        ASSERT_TRUE(pack::generateArtwork(parse(description), svg, error)) << description << ": " << error;
        // Not fatal, so one run lists all the drawings that changed.
        EXPECT_EQ(plat::md5Hex(svg), digest) << description;
    }
}

TEST(Generators, EveryVariantMakesAPictureTheBuildAccepts) {
    // Most entries choose a variant by name, others by giving a count or a switch such as
    // "fields", "coral" or "river". The jellyfish case sets "fish" to 0, so a count of none must
    // be accepted there.
    const char* descriptions[] = {
        R"({"kind": "mandala", "seed": 2, "palette": "royal", "style": "lace", "symmetry": 12, "rings": 4})",
        R"({"kind": "mandala", "seed": 2, "palette": "sunset", "style": "star", "symmetry": 12, "rings": 4})",
        R"({"kind": "glass", "seed": 2, "palette": "glass", "layout": "rose", "rings": 4, "spokes": 8})",
        R"({"kind": "flowers", "seed": 2, "palette": "garden", "style": "meadow", "count": 8})",
        R"({"kind": "flowers", "seed": 2, "palette": "garden", "style": "tulip", "count": 4})",
        R"({"kind": "landscape", "seed": 2, "palette": "earth", "fields": 5, "columns": 6})",
        R"({"kind": "landscape", "seed": 2, "palette": "garden", "fields": 3, "river": true, "houses": 3})",
        R"({"kind": "tiling", "seed": 2, "palette": "sunset", "pattern": "triangle", "size": 140})",
        R"({"kind": "tiling", "seed": 2, "palette": "ocean", "pattern": "scales", "size": 150})",
        R"({"kind": "quilt", "seed": 2, "palette": "candy", "style": "star", "blocks": 2})",
        R"({"kind": "quilt", "seed": 2, "palette": "earth", "style": "cabin", "blocks": 3, "rounds": 3})",
        R"({"kind": "ocean", "seed": 2, "palette": "ocean", "coral": 6})",
        R"({"kind": "ocean", "seed": 2, "palette": "ocean", "jellyfish": 3, "fish": 0})",
        R"({"kind": "nightsky", "seed": 2, "palette": "night", "aurora": 3})",
        R"({"kind": "nightsky", "seed": 2, "palette": "night", "lanterns": 20})",
    };
    for (const char* description : descriptions) {
        std::string svg, error;
        ASSERT_TRUE(pack::generateArtwork(parse(description), svg, error)) << description << ": " << error;
        pack::Picture pic;
        // Success here is not enough: a picture can be made and still carry reasons for which a
        // build would turn it down. Those are gathered from its report next.
        ASSERT_TRUE(pack::makePicture(svg, "variant", pack::RasterForm, pic, error))
            << description << ": " << error;
        // Joined into one text so that a failure shows all the reasons together.
        std::string refused;
        for (const std::string& r : pic.report.refusals())
            refused += r + "; ";
        EXPECT_TRUE(refused.empty()) << description << ": " << refused;
        // The same description draws the same picture again.
        std::string again;
        // Parsed afresh and generated a second time in the same process, so random state left over
        // from the first call would show up as a different text.
        ASSERT_TRUE(pack::generateArtwork(parse(description), again, error));
        EXPECT_EQ(again, svg) << description;
    }
}

TEST(Generators, BadVariantValuesAreRefusedByName) {
    // Covers an unknown word, a value of the wrong type and numbers out of range: 40 spokes
    // against 6..16, 30 fields against 2..10, 99 lanterns against 0..45. The first case pins the
    // full list of allowed words; the other two word lists are checked by their opening alone.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind": "mandala", "style": "swirl"})",
         "\"style\" must be one of \"classic\", \"lace\", \"star\""},
        {R"({"kind": "quilt", "style": 3})", "\"style\" must be one of"},
        {R"({"kind": "tiling", "pattern": "zigzag"})", "\"pattern\" must be one of"},
        {R"({"kind": "glass", "layout": "rose", "spokes": 40})", "\"spokes\" must lie in 6..16"},
        {R"({"kind": "landscape", "fields": 3, "river": "yes"})", "\"river\" must be true or false"},
        {R"({"kind": "landscape", "fields": 30})", "\"fields\" must lie in 2..10"},
        {R"({"kind": "nightsky", "lanterns": 99})", "\"lanterns\" must lie in 0..45"},
    };
    for (const auto& [description, reason] : cases) {
        std::string svg, error;
        EXPECT_FALSE(pack::generateArtwork(parse(description), svg, error)) << description;
        // The key has to appear in quotes in the message, so a general failure text would not
        // pass.
        EXPECT_NE(error.find(reason), std::string::npos) << description << ": " << error;
    }
}

} // namespace
