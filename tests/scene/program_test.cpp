// The `tintora` program run as content authors and tests run it: a subprocess.
#include "platform/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
