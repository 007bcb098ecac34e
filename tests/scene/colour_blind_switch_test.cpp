// The gallery's colour-blind switch as a player uses it: the program started headless, a tap
// on the switch's place on the screen, then the preference file, the switch's look, and the
// colouring screen of the next start with the colours' names under the palette numbers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/program_script.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const switchPath = "Canvas/SelectionPanel/btn_ColorBlind";
const char* const privacyPath = "Canvas/SelectionPanel/PrivacyPolicy";

class ColourBlindSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tintora_colour_blind_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One run of the program over the test's data folder, driven by `act` through its script
    // channel; the scene as it is then (null when there is none), the program ended.
    json run(const std::function<void(testsupport::ProgramScript&)>& act, const std::string& open = {}) {
        std::vector<std::string> args{"--headless", "--window", "540x960", "--data-dir",
                                      (dir_ / "data").string()};
        if (!open.empty())
            args.insert(args.end(), {"--open", open});
        testsupport::ProgramScript program(TINTORA_EXE, args, {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="},
                                           (dir_ / "log.txt").string());
        EXPECT_TRUE(program.started());
        act(program);
        json d = program.dump();
        EXPECT_EQ(program.finish(), 0);
        return d.is_object() ? d : json();
    }
    // Waits until the gallery takes taps: the switch shows and nothing covers it.
    static void galleryReady(testsupport::ProgramScript& program) {
        EXPECT_TRUE(program.waitFor([](const json& d) {
            return testsupport::ProgramScript::active(d, switchPath) &&
                   !testsupport::ProgramScript::active(d, privacyPath);
        })) << "the gallery never took taps";
    }
    // Waits until the colouring screen shows its palette, so that the names under it (or
    // their absence) are what the player sees.
    static void paletteShown(testsupport::ProgramScript& program) {
        EXPECT_TRUE(program.waitFor([](const json& d) {
            for (const json& o : d["objects"])
                if (o.value("name", std::string()) == "text_ColorId" && o.value("activeInHierarchy", false))
                    return true;
            return false;
        })) << "the palette never showed";
    }
    static const json* object(const json& dump, const std::string& path) {
        return testsupport::ProgramScript::object(dump, path);
    }
    static json component(const json& o, const std::string& type) {
        for (const json& c : o["components"])
            if (c.value("type", std::string()) == type)
                return c;
        return json();
    }
    // The stored value of the switch, or "" when the preference file does not hold it.
    std::string storedSwitch() const {
        std::ifstream in(dir_ / "data/prefs.json");
        json prefs = json::parse(in, nullptr, false);
        if (prefs.is_discarded() || !prefs.contains("ColorBlindHelp"))
            return {};
        return prefs["ColorBlindHelp"].dump();
    }
    // The texts of the palette's active colour names.
    static std::set<std::string> shownColourNames(const json& dump) {
        std::set<std::string> names;
        if (!dump.contains("objects"))
            return names;
        for (const json& o : dump["objects"]) {
            if (o.value("name", std::string()) != "text_ColorName" || !o.value("activeInHierarchy", false))
                continue;
            names.insert(component(o, "Text").value("text", std::string()));
        }
        return names;
    }

    fs::path dir_;
};

TEST_F(ColourBlindSwitchTest, ATapOnTheSwitchStoresItChangesItsLookAndTheNextPictureNamesItsColours) {
    // A first start: the privacy notice is agreed to, which leaves the gallery free to tap.
    const json before = run([](testsupport::ProgramScript& program) {
        ASSERT_TRUE(program.waitFor([](const json& d) {
            return testsupport::ProgramScript::active(d, privacyPath + std::string("/content/btn_yes"));
        })) << "no privacy notice on a first start";
        EXPECT_EQ(program.run(std::string("tap-object ") + privacyPath + "/content/btn_yes"), "ok");
        galleryReady(program);
    });
    const json* button = object(before, switchPath);
    ASSERT_TRUE(button) << "no switch in the gallery";
    ASSERT_TRUE(button->value("activeInHierarchy", false));
    const json offTint = component(*button, "Image")["tint"];
    ASSERT_TRUE(offTint.is_array());
    EXPECT_EQ(storedSwitch(), "");
    // Off, the colouring screen shows no names.
    EXPECT_TRUE(shownColourNames(run(paletteShown, "Album3/flowers_row")).empty());

    // The switch's rectangle is in script pixels (x, y from the top-left, width, height).
    const json rect = (*button)["rect"];
    ASSERT_TRUE(rect.is_array() && rect.size() == 4);
    const float x = rect[0].get<float>() + rect[2].get<float>() / 2;
    const float y = rect[1].get<float>() + rect[3].get<float>() / 2;
    const std::string tap = "tap " + std::to_string(x) + " " + std::to_string(y);

    auto tapSwitch = [&](testsupport::ProgramScript& program) {
        galleryReady(program);
        EXPECT_EQ(program.run(tap), "ok");
        EXPECT_EQ(program.run("wait 5"), "ok");
    };
    const json on = run(tapSwitch);
    button = object(on, switchPath);
    ASSERT_TRUE(button);
    EXPECT_NE(component(*button, "Image")["tint"], offTint) << "the switch looks on";
    EXPECT_EQ(storedSwitch(), "1");

    // The next start keeps it: the colouring screen names every palette colour.
    const std::set<std::string> names = shownColourNames(run(paletteShown, "Album3/flowers_row"));
    EXPECT_FALSE(names.empty()) << "no colour names under the palette numbers";
    for (const std::string& name : names) {
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find("colorname_"), std::string::npos) << "a key without its text: " << name;
    }
    EXPECT_TRUE(names.count("Red") || names.count("Green") || names.count("Blue") || names.count("Yellow") ||
                names.count("Pink") || names.count("Purple") || names.count("Orange"))
        << "English names under --lang en-US's locale";

    // A second tap turns it off again and the switch looks as before.
    const json off = run(tapSwitch);
    button = object(off, switchPath);
    ASSERT_TRUE(button);
    EXPECT_EQ(component(*button, "Image")["tint"], offTint);
    EXPECT_EQ(storedSwitch(), "0");
}

} // namespace
