// BasePanel.h — the common base of the app's screens and their default lifecycle.
//
// A panel is created once, from its template, on the first push of its type, and reused
// for the rest of the run. On top it is fully visible and takes input; paused (another
// panel above) or exited (popped) it is invisible, takes no input and has released its
// resources (RecyclingResources). The object stays alive and keeps getting per-frame
// updates in every state, so a back-key press reaches every panel created so far; each
// GoBack acts only while its panel IsOnTop().
//
// Overrides call the base first and then add their own behaviour. The creation hook runs
// while the template is instantiated, before PanelInit: it reaches the global control
// through GlobalControl::Instance(), not through globalControl.
#pragma once

#include "platform/scene.h"

namespace Tintora1 {

class GlobalControl;
class UIManager;

class BasePanel : public plat::Behaviour {
public:
    // Stores the global control and the stack; called by the stack right after creation.
    void PanelInit(GlobalControl* globalControl, UIManager* uIManager);

    virtual void OnEnter();
    virtual void OnPause();
    virtual void OnResume();
    virtual void OnExit();
    virtual void RecyclingResources();
    virtual void GoBack();

    // Visible and taking input: the state of the panel on top of the stack.
    bool IsOnTop() const;

    // The global control the panel works with: the one the stack handed over or, in the
    // creation hook (which runs before the stack hands it over), the current instance.
    GlobalControl* Control() const;

    GlobalControl* globalControl = nullptr;
    UIManager* uIManager = nullptr;
    plat::Ref<plat::CanvasGroup> canvasGroup;

    void remapReferences(const plat::ReferenceMap& map) override;

protected:
    // Creation hook: takes the object's group control, adding one when there is none.
    void awake() override;
    // Per-frame update: a fresh press of the back key calls GoBack().
    void update() override;

    // Opacity and input of the panel's group.
    void SetShown(bool shown);

    // The panel's overlay: the child `name` of the scene's overlay canvas
    // ("/GamePanelCanvas"), built from `templatePath` the first time and placed below the
    // loading indicator, like every overlay of that canvas. Null, logged, when the canvas or
    // the template is missing.
    plat::GameObject* BuildOverlay(const char* name, const char* templatePath);
};

} // namespace Tintora1
