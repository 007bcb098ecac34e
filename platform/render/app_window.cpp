#include "platform/render/app_window.h"

#include "platform/log.h"

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <map>

namespace plat {

namespace {

constexpr float kPinchStart = 200; // screen pixels between the two synthetic fingers
constexpr int kWheelPinchFrames = 3;

// Real touch screens: SDL's finger ids are large numbers; the engine wants small ones.
std::map<SDL_FingerID, int>& fingerIds() {
    static std::map<SDL_FingerID, int> ids;
    return ids;
}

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
    default:
        break;
    }
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        key = static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
        return true;
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        key = static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
        return true;
    }
    if (sc == SDL_SCANCODE_0) {
        key = Key::Num0;
        return true;
    }
    return false;
}

} // namespace

std::unique_ptr<AppWindow> AppWindow::create(Engine& engine, const RendererOptions& options) {
    std::unique_ptr<AppWindow> w(new AppWindow(engine));
    w->renderer_ = Renderer::create(options);
    if (!w->renderer_)
        return nullptr;
    w->ui_ = std::make_unique<UiRenderer>(engine, *w->renderer_);
    engine.setScreenSize(
        {static_cast<float>(w->renderer_->width()), static_cast<float>(w->renderer_->height())});
    AppWindow* self = w.get();
    w->presentHook_ = engine.addFrameHook(FramePhase::Present, [self] {
        if (self->beforePresent_)
            self->beforePresent_();
        self->renderer_->present();
    });
    return w;
}

AppWindow::~AppWindow() {
    if (presentHook_ >= 0)
        engine_.removeFrameHook(presentHook_);
    ui_.reset();
    renderer_.reset();
}

Vec2f AppWindow::toScreen(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(renderer_->sdlWindow(), &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(renderer_->width()) / ww : 1.0f;
    float sy = wh > 0 ? static_cast<float>(renderer_->height()) / wh : 1.0f;
    // SDL counts from the top-left in window points; the engine from the bottom-left in pixels.
    return {(x + 0.5f) * sx, renderer_->height() - (y + 0.5f) * sy};
}

void AppWindow::startPinch(Vec2f centre, float distance, bool fromWheel) {
    Input& in = engine_.input();
    pinch_ = {true, fromWheel, centre, distance, distance, true, kWheelPinchFrames};
    in.pressTouch(0, centre - Vec2f{distance / 2, 0});
    in.pressTouch(1, centre + Vec2f{distance / 2, 0});
}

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
    if (pinch_.active) {
        pinch_.justPressed = false;
        movePinch(pinch_.target);
        if (pinch_.fromWheel && --pinch_.framesLeft <= 0)
            endPinch();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            break;
        case SDL_DROPFILE:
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
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            Vec2f p = toScreen(e.motion.x, e.motion.y);
            in.moveMouse(p);
            if (mouseFinger_)
                in.moveTouch(0, p);
            if (pinch_.active && !pinch_.fromWheel)
                // Dragging up spreads the fingers, down pinches them together.
                movePinch(kPinchStart * std::exp((p.y - ctrlStart_.y) / 200.0f));
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;
            Vec2f p = toScreen(e.button.x, e.button.y);
            in.moveMouse(p);
            if (SDL_GetModState() & KMOD_CTRL) {
                endPinch();
                ctrlStart_ = p;
                startPinch(p, kPinchStart, false);
            } else if (!pinch_.active) {
                in.pressMouse();
                in.pressTouch(0, p);
                mouseFinger_ = true;
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;
            if (pinch_.active && !pinch_.fromWheel) {
                endPinch();
            } else if (mouseFinger_) {
                in.moveTouch(0, toScreen(e.button.x, e.button.y));
                in.releaseTouch(0);
                in.releaseMouse();
                mouseFinger_ = false;
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID)
                break;
            float steps = e.wheel.preciseY;
            in.scrollMouse(steps);
            if (mouseFinger_ || (pinch_.active && !pinch_.fromWheel))
                break; // a finger is already down; a pinch would add a third
            if (!pinch_.active)
                startPinch(in.mousePosition(), kPinchStart, true);
            pinch_.framesLeft = kWheelPinchFrames;
            movePinch(pinch_.target * std::pow(1.1f, steps));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0)
                break;
            Vec2f p{e.tfinger.x * renderer_->width(), (1 - e.tfinger.y) * renderer_->height()};
            if (e.type == SDL_FINGERDOWN) {
                in.pressTouch(slot, p);
            } else if (e.type == SDL_FINGERMOTION) {
                in.moveTouch(slot, p);
            } else {
                in.moveTouch(slot, p);
                in.releaseTouch(slot);
                fingerIds().erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat)
                break;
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

bool AppWindow::saveScreenshot(const std::string& path) {
    Image shot;
    if (!renderer_->readPixels({0, 0, renderer_->width(), renderer_->height()}, shot))
        return false;
    // Drop alpha: the frame is opaque and RGB files are smaller.
    Image rgb;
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
    if (!out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        logError("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

} // namespace plat
