// IUILife.h — the lifecycle every window of the layered UI manager goes through.
//
// OnEnter once, when the window is loaded; OnResume when it becomes the window that
// handles input and OnPause when another window takes over; OnExit each time it closes.
#pragma once

class IUILife {
public:
    virtual ~IUILife() = default;
    virtual void OnEnter() = 0;
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
    virtual void OnExit() = 0;
};
