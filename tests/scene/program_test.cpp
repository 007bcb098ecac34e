// The `tintora` program run as content authors and tests run it: a subprocess.
#include "platform/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace plat;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Program, HeadlessScriptAndScreenshot) {
    fs::path dir = fs::temp_directory_path() / "tintora_program_test";
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << "wait 2\ntap-object GamePanelCanvas\nbogus\n";
    std::string cmd = std::string(TINTORA_EXE) + " --headless --window 540x960 --script " +
                      (dir / "script.txt").string() + " --screenshot " + (dir / "last.png").string() + " 2>" +
                      (dir / "err.txt").string();
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    int status = pclose(p);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "ok\nok\nerror: unknown command \"bogus\"\n");
    std::ifstream errIn(dir / "err.txt");
    std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    // The app started: the global control built its services and the panel stack.
    EXPECT_NE(err.find("GlobalControl: UIManager ready"), std::string::npos) << err;
    Image img;
    std::string error;
    ASSERT_TRUE(decodePng(readFile(dir / "last.png"), img, error)) << error;
    EXPECT_EQ(img.width, 540);

    EXPECT_NE(std::system((std::string(TINTORA_EXE) + " --frames nope 2>/dev/null").c_str()), 0);
    fs::remove_all(dir);
}

} // namespace

namespace {

// Texts of the active labels in a scene dump that hold a CJK character.
std::vector<std::string> chineseTexts(const std::string& dumpJson) {
    std::vector<std::string> out;
    nlohmann::json d = nlohmann::json::parse(dumpJson, nullptr, false);
    if (d.is_discarded())
        return {"<no dump>"};
    for (const auto& o : d["objects"]) {
        if (!o.value("activeInHierarchy", false))
            continue;
        for (const auto& c : o["components"]) {
            if (!c.contains("text") || !c["text"].is_string())
                continue;
            const std::string t = c["text"].get<std::string>();
            // U+3000..U+9FFF and the full-width forms start with the UTF-8 lead bytes E3..E9, EF.
            for (unsigned char ch : t)
                if (ch >= 0xE3 && ch <= 0xEF && ch != 0xEE) {
                    out.push_back(o.value("path", std::string()) + ": " + t);
                    break;
                }
        }
    }
    return out;
}

// Runs the program headless with an environment prefix and extra arguments; the scene dump
// after the script's waits.
std::string dumpAfter(const std::string& env, const std::string& args) {
    fs::path dir = fs::temp_directory_path() / ("tintora_lang_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << "wait 90\ndump " << (dir / "dump.json").string() << "\n";
    std::string cmd = env + " " + std::string(TINTORA_EXE) + " --headless --window 540x960 --data-dir " +
                      (dir / "data").string() + " " + args + " --script " + (dir / "script.txt").string() +
                      " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dir / "dump.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return text;
}

TEST(Program, TheLocaleOrLangPicksTheLanguageOfEveryText) {
    // A first start shows the gallery under the privacy notice; an opened picture, its help.
    for (const char* open : {"", "--open Album3/flowers_row"}) {
        SCOPED_TRACE(open);
        EXPECT_EQ(chineseTexts(dumpAfter("env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES=", open)),
                  std::vector<std::string>{});
        EXPECT_EQ(chineseTexts(dumpAfter("env LANG=zh_CN.UTF-8 LC_ALL= LC_MESSAGES=",
                                         std::string(open) + " --lang en-US")),
                  std::vector<std::string>{})
            << "--lang wins over the locale";
        EXPECT_FALSE(chineseTexts(dumpAfter("env LANG=C.UTF-8 LC_ALL= LC_MESSAGES=", open)).empty())
            << "other locales keep the table's first language";
    }
}

} // namespace
