// tintora-pack: the content tool (see Commands.h).
#include "tools/pack/Commands.h"

#include "platform/log.h"

#include <iostream>

int main(int argc, char** argv) {
    // The drawing parser's remarks on artwork come back in the reports, each with its file.
    plat::setLogToStderr(false);
    plat::addLogSink([](plat::LogLevel level, std::string_view line) {
        if (!line.starts_with("SVG"))
            std::cerr << "[" << plat::logLevelName(level) << "] " << line << "\n";
    });
    std::vector<std::string> args(argv + 1, argv + argc);
    return pack::runCommand(args, std::cout, std::cerr);
}
