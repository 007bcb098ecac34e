// tintora_save_worker DATA_DIR FIRST_GENERATION — saves, and saves again, until it is killed.
//
// Through the app's own store and preference code, generation after generation (see
// crash_content.h): each picture's progress record, then its coloured board, then the
// unlocked-pictures list and a counter in the preference store. Around every save it
// writes a line to stdout, "begin KIND ITEM GENERATION" before and "end ..." after
// (KIND: record, board, unlocked, counter), so that the killer knows which content each
// file may hold: the last ended save's, or the one begun and not ended.
#include "crash_content.h"

#include "app/AppPrefs.h"
#include "app/services/GlobalControl.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/HistoricalManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void note(const char* phase, const char* kind, int item, int32_t generation) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s %s %d %d\n", phase, kind, item, generation);
    // One write per line, unbuffered: what the killer reads is what happened.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, static_cast<size_t>(length));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR FIRST_GENERATION\n", argv[0]);
        return 2;
    }
    plat::setLogToStderr(false);
    plat::fs::setDataRoot(argv[1]);
    // As at every start of the app: the store and the preferences clear what a kill left.
    plat::Prefs prefs(plat::fs::dataRoot() + "/prefs.json");
    Tintora1::SetAppPrefs(&prefs);
    Tintora1::HistoricalManager store(nullptr, nullptr);
    store.Init();

    for (int32_t generation = std::atoi(argv[2]);; ++generation) {
        for (int picture = 0; picture < crashtest::pictureCount; ++picture) {
            const std::string name = crashtest::pictureName(picture);
            note("begin", "record", picture, generation);
            if (store.SaveHistoricalObject(name, crashtest::recordFor(picture, generation).ToJson()))
                note("end", "record", picture, generation);
            const auto board = crashtest::boardFor(picture, generation);
            note("begin", "board", picture, generation);
            if (store.SaveHistoricalColoring(name, *board))
                note("end", "board", picture, generation);
        }
        note("begin", "unlocked", 0, generation);
        Tintora1::GlobalControl::SetUnlockedImages(crashtest::unlockedFor(generation));
        note("end", "unlocked", 0, generation);
        note("begin", "counter", 0, generation);
        if (prefs.setInt(crashtest::counterKey, generation))
            note("end", "counter", 0, generation);
    }
}
