// tintora-pack: the content tool (see Commands.h).
#include "tools/pack/Commands.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pack::runCommand(args, std::cout, std::cerr);
}
