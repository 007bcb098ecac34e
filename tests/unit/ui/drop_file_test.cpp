// Files dropped on the window reach the program once each, in the order they were dropped.
#include "render_headless/render_headless.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Pushes two drop events into SDL's queue and checks that polling collects their paths in order
// and that taking them empties the list.
TEST(DropFile, EachDroppedFileIsHandedOverOnce) {
    plat::EngineSettings settings;
    settings.fixedTimeStep = true;
    plat::Engine engine(settings);
    auto window = plat::AppWindow::create(engine, {.headless = true, .width = 200, .height = 300});
    ASSERT_TRUE(window);
    // Leaves only the two events pushed below for pollEvents to find.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    for (const char* path : {"/tmp/a photo.jpg", "/tmp/drawing.png"}) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        // SDL's drop events carry a heap string that the receiver frees with SDL_free, so a
        // literal won't do.
        e.drop.file = SDL_strdup(path);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    window->pollEvents();
    EXPECT_EQ(window->takeDroppedFiles(), (std::vector<std::string>{"/tmp/a photo.jpg", "/tmp/drawing.png"}));
    EXPECT_TRUE(window->takeDroppedFiles().empty());
    window->pollEvents();
    EXPECT_TRUE(window->takeDroppedFiles().empty());
}

} // namespace
