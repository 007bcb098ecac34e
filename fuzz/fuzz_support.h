// fuzz_support.h — what every fuzz harness shares: a quiet log and a check that aborts.
//
// Readers log every rejected input; at thousands of inputs a second that would drown the
// fuzzer's own output, so the harnesses count the lines instead of printing them.
// FUZZ_CHECK states a property of the reader's answer; a broken one aborts, which
// libFuzzer reports as a crash and keeps the input for.
#pragma once

#include "platform/log.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Turns stderr logging off once per process; the lines still reach sinks.
inline void quietLog() {
    static const bool done = [] {
        plat::setLogToStderr(false);
        return true;
    }();
    (void)done;
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
