// The `tintora` entry point.
#include "platform/log.h"

int main() {
    plat::logInfo("tintora: engine skeleton");
    return 0;
}
