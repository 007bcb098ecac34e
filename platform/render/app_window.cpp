/*
 * Ties an SDL window to the engine: it owns the renderer and the UI renderer, feeds SDL events
 * into the engine's input, and presents finished frames from a frame hook. pollEvents is the
 * centre of it, turning mouse, finger and key events into engine calls and recording close
 * requests and dropped files as it goes. Ctrl with the left button simulates a two-finger pinch,
 * whose state carries over from one poll to the next. On desktop Linux an X error handler flags a
 * lost window, and the next poll swaps in a hidden one so that drawing can continue until the
 * quit. Clipboard, URL and screenshot helpers complete it.
 */
#include "platform/render/app_window.h"

#include "platform/log.h"

#include <SDL.h>

#include <SDL_syswm.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <map>

#if defined(__linux__) && !defined(__ANDROID__)
#include <X11/Xlib.h>
#include <dlfcn.h>
#define TINTORA_X11_ERRORS 1
#endif

namespace plat {

namespace {

#ifdef TINTORA_X11_ERRORS
// Xlib's default error handler ends the process. A window manager that destroys the window
// (xdotool windowclose, a forced close) makes the next drawing request fail with BadWindow,
// and the fills made since the picture opened would die with the process: errors are
// logged instead, and one that names our window counts as the window going away.
std::atomic<unsigned long> xWindowId{0};
// Set inside the X error handler and read by pollEvents; atomic because Xlib calls the handler on
// whichever thread is talking to the server.
std::atomic<bool> xWindowLost{false};

// Only logs and sets a flag, because an Xlib error handler must not issue requests of its own;
// pollEvents does the actual replacement. The exchange makes the loss log once, however many
// requests fail after it. The test against 0 keeps errors from matching before a window is
// registered.
int onXError(Display*, XErrorEvent* e) {
    const bool ours = xWindowId != 0 && e->resourceid == xWindowId;
    if (ours) {
        if (!xWindowLost.exchange(true))
            logWarning("window: the X window is gone (error " + std::to_string(e->error_code) +
                       " on request " + std::to_string(e->request_code) + "); quitting");
    } else {
        logWarning("window: X error " + std::to_string(e->error_code) + " on request " +
                   std::to_string(e->request_code) + " ignored");
    }
    return 0;
}

// Takes over X errors for the window; nothing happens when X11 is not in use.
void catchXErrors(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before SDL_GetWindowWMInfo, which fails otherwise.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // SDL loads Xlib at run time; take the copy it loaded rather than linking another.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so null means
    // there is no handler to replace.
    if (!x11)
        return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"))) {
        set(onXError);
        xWindowId = static_cast<unsigned long>(info.info.x11.window);
        xWindowLost = false;
    }
    // Drops only the reference taken above; SDL's own keeps the library loaded.
    dlclose(x11);
}
#endif

constexpr float kPinchStart = 200; // screen pixels between the two synthetic fingers

// Real touch screens: SDL's finger ids are large numbers; the engine wants small ones.
std::map<SDL_FingerID, int>& fingerIds() {
    static std::map<SDL_FingerID, int> ids;
    return ids;
}

// Gives a new finger the lowest free slot, and returns -1 for an unknown finger when create is
// false. With slots 0 and 2 in use, the loop finds 0 taken, then stops at 1 before the increment
// runs. A finger keeps its slot until pollEvents erases it on lift.
int fingerSlot(SDL_FingerID f, bool create) {
    auto& ids = fingerIds();
    if (auto it = ids.find(f); it != ids.end())
        return it->second;
    if (!create)
        return -1;
    int slot = 0;
    for (bool taken = true; taken; ++slot) {
        taken = false;
        for (auto& [k, v] : ids)
            if (v == slot)
                taken = true;
        if (!taken)
            break;
    }
    ids[f] = slot;
    return slot;
}

// Works on scancodes, which name key positions rather than printed letters, so the result does not
// follow the keyboard layout. Returns false and leaves key untouched for keys the engine does not
// use.
bool mapKey(SDL_Scancode sc, Key& key) {
    switch (sc) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
        key = Key::Back;
        return true;
    case SDL_SCANCODE_RETURN:
        key = Key::Enter;
        return true;
    case SDL_SCANCODE_SPACE:
        key = Key::Space;
        return true;
    case SDL_SCANCODE_TAB:
        key = Key::Tab;
        return true;
    case SDL_SCANCODE_BACKSPACE:
        key = Key::Backspace;
        return true;
    case SDL_SCANCODE_DELETE:
        key = Key::Delete;
        return true;
    case SDL_SCANCODE_LEFT:
        key = Key::Left;
        return true;
    case SDL_SCANCODE_RIGHT:
        key = Key::Right;
        return true;
    case SDL_SCANCODE_UP:
        key = Key::Up;
        return true;
    case SDL_SCANCODE_DOWN:
        key = Key::Down;
        return true;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        key = Key::Ctrl;
        return true;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        key = Key::Shift;
        return true;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        key = Key::Alt;
        return true;
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_KP_PLUS:
        key = Key::Plus;
        return true;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS:
        key = Key::Minus;
        return true;
    case SDL_SCANCODE_KP_0:
        key = Key::Num0;
        return true;
    case SDL_SCANCODE_HOME:
        key = Key::Home;
        return true;
    case SDL_SCANCODE_END:
        key = Key::End;
        return true;
    case SDL_SCANCODE_PAGEUP:
        key = Key::PageUp;
        return true;
    case SDL_SCANCODE_PAGEDOWN:
        key = Key::PageDown;
        return true;
    default:
        break;
    }
    // The three range mappings need Key's letters, digits 1 to 9 and function keys to be
    // consecutive and in SDL's order: the scancode for C is two past A, so it becomes Key::A + 2.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        key = static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
        return true;
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        key = static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
        return true;
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        key = static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
        return true;
    }
    // SDL places 0 after 9, so it cannot share the range that starts at Num1.
    if (sc == SDL_SCANCODE_0) {
        key = Key::Num0;
        return true;
    }
    return false;
}

} // namespace

// Returns null when no renderer can be made; in that case neither the screen size nor the hook has
// been touched.
std::unique_ptr<AppWindow> AppWindow::create(Engine& engine, const RendererOptions& options) {
    std::unique_ptr<AppWindow> w(new AppWindow(engine));
    w->options_ = options;
    w->renderer_ = Renderer::create(options);
    if (!w->renderer_)
        return nullptr;
    w->ui_ = std::make_unique<UiRenderer>(engine, *w->renderer_);
    engine.setScreenSize(
        {static_cast<float>(w->renderer_->width()), static_cast<float>(w->renderer_->height())});
#ifdef TINTORA_X11_ERRORS
    if (!options.headless)
        catchXErrors(w->renderer_->sdlWindow());
#endif
    // The hook keeps a raw pointer, which stays valid when the unique_ptr is moved, and the
    // destructor removes the hook. It reads ui_ and renderer_ anew on each call, so it goes on
    // working after replaceLostWindow swaps them.
    AppWindow* self = w.get();
    w->presentHook_ = engine.addFrameHook(FramePhase::Present, [self] {
        if (self->ui_->frameSkipped())
            return; // the window still shows the same picture
        if (self->beforePresent_)
            self->beforePresent_();
        self->renderer_->present();
    });
    return w;
}

// The hook goes first because it uses both members, then the UI renderer, which was built on a
// reference to the renderer.
AppWindow::~AppWindow() {
    if (presentHook_ >= 0)
        engine_.removeFrameHook(presentHook_);
    ui_.reset();
    renderer_.reset();
}

// Example: an 800x600 window with 1600x1200 output and an area starting at (200, 0) maps (400,
// 150) to (400*2 - 200, 1200 - 150*2) = (600, 900). A window size of zero falls back to a scale of
// 1 instead of dividing by zero.
Vec2f AppWindow::toScreen(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(renderer_->sdlWindow(), &ww, &wh);
    const int ow = renderer_->outputWidth(), oh = renderer_->outputHeight();
    float sx = ww > 0 ? static_cast<float>(ow) / ww : 1.0f;
    float sy = wh > 0 ? static_cast<float>(oh) / wh : 1.0f;
    // SDL counts from the top-left in window points; the engine from the bottom-left of the
    // drawing area in pixels (the area may sit between margins in a wide window).
    const PixelRect a = renderer_->area();
    return {x * sx - a.x, (oh - y * sy) - a.y};
}

// Places touches 0 and 1 level with each other, half the distance to either side of the centre: a
// distance of 200 puts them 100 pixels left and right. justPressed holds back moves until the next
// poll.
void AppWindow::startPinch(Vec2f centre, float distance) {
    Input& in = engine_.input();
    pinch_ = {true, centre, distance, distance, true};
    in.pressTouch(0, centre - Vec2f{distance / 2, 0});
    in.pressTouch(1, centre + Vec2f{distance / 2, 0});
}

// Records the wanted distance first, so a move held back here is not lost: the next pollEvents
// clears justPressed and calls this again with the stored target.
void AppWindow::movePinch(float distance) {
    pinch_.target = std::clamp(distance, 10.0f, 4000.0f);
    // A move queued with the press would land in the same frame, and the game would see
    // two fingers that were already apart: no pinch at all.
    if (pinch_.justPressed || pinch_.target == pinch_.distance)
        return;
    Input& in = engine_.input();
    pinch_.distance = pinch_.target;
    in.moveTouch(0, pinch_.centre - Vec2f{pinch_.distance / 2, 0});
    in.moveTouch(1, pinch_.centre + Vec2f{pinch_.distance / 2, 0});
}

// Does nothing without an active pinch, so callers need not check first.
void AppWindow::endPinch() {
    if (!pinch_.active)
        return;
    engine_.input().releaseTouch(0);
    engine_.input().releaseTouch(1);
    pinch_.active = false;
}

void AppWindow::pollEvents() {
    Input& in = engine_.input();
    engine_.setScreenSize({static_cast<float>(renderer_->width()), static_cast<float>(renderer_->height())});
    // The press was queued in an earlier poll, so a spread held back since then can be applied
    // now.
    if (pinch_.active) {
        pinch_.justPressed = false;
        movePinch(pinch_.target);
    }
#ifdef TINTORA_X11_ERRORS
    // replaced_ limits this to one attempt. The close request is set either way, so the program is
    // asked to quit even if no new window can be made.
    if (xWindowLost && !replaced_) {
        closeRequested_ = true;
        replaceLostWindow();
    }
#endif
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            break;
        case SDL_DROPFILE:
            // SDL hands over ownership of the path, so it is copied and then freed.
            if (e.drop.file) {
                droppedFiles_.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            engine_.applicationPause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            engine_.applicationPause(false);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                closeRequested_ = true;
            // A window shown again, uncovered or resized needs a fresh frame.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                ui_->invalidate();
            // Releases that happen while another window has the focus may never arrive, so
            // everything held is let go here. Clearing the pinch and mouseFinger_ as well keeps
            // later motion from moving touches that are already up.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                endPinch();
                mouseFinger_ = false;
                in.releaseAll();
                // A desktop window losing focus is the nearest thing to going to the background.
                engine_.applicationPause(true);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                engine_.applicationPause(false);
            }
            break;
        case SDL_MOUSEMOTION: {
            // SDL also reports touches as mouse events under this id. The finger cases below
            // handle them, so taking both would count each touch twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            // The half aims at the middle of the window point: at a scale of 2, point 10 covers
            // pixels 20 to 22 and maps to 21.
            Vec2f p = toScreen(e.motion.x + 0.5f, e.motion.y + 0.5f);
            in.moveMouse(p);
            if (mouseFinger_)
                in.moveTouch(0, p);
            // The exponential makes equal drags change the distance by equal ratios: 200 pixels up
            // gives about 544, 200 down about 74. movePinch clamps the result.
            if (pinch_.active)
                // Dragging up spreads the fingers, down pinches them together.
                movePinch(kPinchStart * std::exp((p.y - ctrlStart_.y) / 200.0f));
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;
            Vec2f p = toScreen(e.button.x + 0.5f, e.button.y + 0.5f);
            in.moveMouse(p);
            if (e.button.clicks == 2 && !pinch_.active)
                in.doubleClickMouse();
            // Ctrl matters only at the press; letting go of it during the drag does not end the
            // pinch.
            if (SDL_GetModState() & KMOD_CTRL) {
                endPinch();
                ctrlStart_ = p;
                startPinch(p, kPinchStart);
            } else if (!pinch_.active) {
                // A plain click acts as both the mouse button and touch 0, and mouseFinger_
                // remembers that both need releasing.
                in.pressMouse();
                in.pressTouch(0, p);
                mouseFinger_ = true;
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;
            if (pinch_.active) {
                endPinch();
            } else if (mouseFinger_) {
                // Moves first so the touch ends where the button was let go, even if no motion
                // event reported that spot.
                in.moveTouch(0, toScreen(e.button.x + 0.5f, e.button.y + 0.5f));
                in.releaseTouch(0);
                in.releaseMouse();
                mouseFinger_ = false;
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID)
                break;
            // The wheel is only a wheel: the screens scroll or zoom under the cursor. It
            // never becomes touches, which would press whatever lies under them.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // SDL negates the amounts when the direction is flipped, so flip turns them back. The
            // vertical amount is passed first.
            in.scrollMouse(e.wheel.preciseY * flip, e.wheel.preciseX * flip);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a press may claim a slot; motion or lift from a finger that has none is
            // ignored.
            int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0)
                break;
            // SDL gives finger positions as fractions of the window, so they are scaled to window
            // points before toScreen.
            int ww = 0, wh = 0;
            SDL_GetWindowSize(renderer_->sdlWindow(), &ww, &wh);
            Vec2f p = toScreen(e.tfinger.x * ww, e.tfinger.y * wh);
            if (e.type == SDL_FINGERDOWN) {
                in.pressTouch(slot, p);
            } else if (e.type == SDL_FINGERMOTION) {
                in.moveTouch(slot, p);
            } else {
                in.moveTouch(slot, p);
                in.releaseTouch(slot);
                // Frees the slot for the next finger.
                fingerIds().erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Held keys reach the engine as one press and one release, without the system's
            // auto-repeat.
            if (e.key.repeat)
                break;
            // Does not end the case: F11 still goes on to the engine as a key.
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11)
                toggleFullscreen();
            Key k;
            if (!mapKey(e.key.keysym.scancode, k))
                break;
            if (e.type == SDL_KEYDOWN)
                in.pressKey(k);
            else
                in.releaseKey(k);
            break;
        }
        default:
            break;
        }
    }
}

void AppWindow::replaceLostWindow() {
    // Set before anything can fail, so a failed attempt is not repeated on every poll.
    replaced_ = true;
    RendererOptions o = options_;
    o.hidden = true;
    // Keeps the old output size, so the remaining frames are drawn at the same dimensions.
    o.width = renderer_->outputWidth();
    o.height = renderer_->outputHeight();
    const Color32 clear = ui_->clearColor();
    // Created while the old pair still exists; on failure both stay in place and the present hook
    // still has valid objects to use.
    auto fresh = Renderer::create(o);
    if (!fresh) {
        logError("window: no hidden window to finish the quit in; the last frames draw nowhere");
        return;
    }
    // Textures keep their pixels on the CPU side; the new renderer uploads them afresh.
    const bool skip = ui_ ? ui_->skipsUnchanged() : false;
    // The UI renderer refers to the renderer, so it must go before its renderer is replaced. The
    // new one starts with default settings, which is why the clear colour and the skip setting
    // were saved above.
    ui_.reset();
    renderer_ = std::move(fresh);
    ui_ = std::make_unique<UiRenderer>(engine_, *renderer_);
    ui_->setClearColor(clear);
    ui_->setSkipUnchanged(skip);
    logInfo("window: drawing moved to a hidden window to finish the quit");
}

void AppWindow::toggleFullscreen() {
    SDL_Window* w = renderer_->sdlWindow();
    if (!w || headless())
        return;
    // The desktop flag includes SDL's plain full-screen bit, so this is true in either full-screen
    // mode.
    const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        logWarning(std::string("window: cannot change full screen: ") + SDL_GetError());
}

// Passed as a C string, so the copy ends at the first null character.
bool copyToClipboard(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        logWarning(std::string("clipboard: cannot copy: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string clipboardText() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocates the returned text, so it has to be freed here; SDL_free accepts null.
    SDL_free(text);
    return out;
}

// True means the system accepted the request, not that the page opened.
bool openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        logWarning("openUrl: cannot open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

bool AppWindow::saveScreenshot(const std::string& path) {
    Image shot;
    if (!renderer_->readPixels({0, 0, renderer_->width(), renderer_->height()}, shot))
        return false;
    // Drop alpha: the frame is opaque and RGB files are smaller.
    Image rgb;
    // The source has four bytes per pixel and the copy three, so pixel 2 is read from bytes 8 to
    // 10 and written to 6 to 8. Widening to size_t before multiplying keeps the sizes out of int
    // range limits.
    rgb.width = shot.width;
    rgb.height = shot.height;
    rgb.channels = 3;
    rgb.pixels.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(shot.width) * shot.height; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb.pixels[i * 3 + c] = shot.pixels[i * 4 + c];
    std::vector<uint8_t> png;
    std::string error;
    if (!encodePng(rgb, png, error)) {
        logError("screenshot: cannot encode " + path + ": " + error);
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    // A stream that failed to open also fails the write, so this one check covers both.
    if (!out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        logError("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

} // namespace plat
