// BaseManager.h — the common base of the services the global control builds.
//
// Services (object pool, parsers, selection state, saved-progress store, loader, audio,
// host bridge, stored dates, localisation, panel stack) are plain objects owned by the
// global control for the whole run. Each is constructed with its owner and then run
// once through Init(), so that a service may rely on the services built before it.
#pragma once

namespace Tintora1 {

class GlobalControl;

class BaseManager {
public:
    explicit BaseManager(GlobalControl* globalControl);
    virtual ~BaseManager();
    BaseManager(const BaseManager&) = delete;
    BaseManager& operator=(const BaseManager&) = delete;

    // Runs once, right after construction; empty here.
    virtual void Init();

    // The owner; may be null for a service used on its own (tools, tests).
    GlobalControl* globalControl;
};

} // namespace Tintora1
