#include "platform/render/ui_renderer.h"

#include "platform/log.h"
#include "platform/ui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace plat {

namespace {

void collectRootCanvases(GameObject& o, std::vector<Canvas*>& out) {
    if (!o.activeSelf())
        return;
    if (Canvas* c = o.getComponent<Canvas>()) {
        out.push_back(c);
        return;
    }
    for (size_t i = 0; i < o.childCount(); ++i)
        if (GameObject* ch = o.child(i))
            collectRootCanvases(*ch, out);
}

std::vector<Canvas*> rootCanvases(const Engine& engine) {
    std::vector<Canvas*> out;
    for (size_t i = 0; i < engine.rootCount(); ++i)
        if (GameObject* r = engine.root(i))
            collectRootCanvases(*r, out);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder() < b->sortOrder(); });
    return out;
}

bool overlaps(const Rectf& a, const Rectf& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// Whether a graphic draws nothing inside the clip: images stay within their rectangle, a
// text may run past it (overflow), so it keeps a margin of its own size. Other graphics
// (meshes, particles) draw where their geometry says and are always drawn. A long strip of
// masked items (tabs, rows) then costs only the ones in view.
bool outsideClip(const Renderer& renderer, const UiGraphic& g) {
    if (!renderer.hasClip())
        return false;
    const bool image = dynamic_cast<const UiImage*>(&g) || dynamic_cast<const RawImage*>(&g);
    const bool text = !image && dynamic_cast<const Text*>(&g);
    if (!image && !text)
        return false;
    Rectf bounds = g.transform().worldBounds();
    if (text)
        bounds = {bounds.x - bounds.width, bounds.y - bounds.height, bounds.width * 3, bounds.height * 3};
    return !overlaps(bounds, renderer.currentClip());
}

void drawTree(Renderer& renderer, GameObject& o, float alpha, int& drawn,
              const std::function<bool(const GameObject&)>* skip) {
    if (skip && (*skip)(o))
        return;
    if (!o.activeSelf() || o.isPendingDestroy())
        return;
    bool showOwn = true;
    RectMask* mask = nullptr;
    for (auto& comp : o.components()) {
        Component* c = comp.get();
        if (auto* g = dynamic_cast<CanvasGroup*>(c); g && g->enabled())
            alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
        else if (auto* m = dynamic_cast<RectMask*>(c); m && m->enabled()) {
            mask = m;
            if (auto* mk = dynamic_cast<Mask*>(m))
                showOwn = mk->showMaskGraphic();
        }
    }
    if (alpha <= 0)
        return;
    if (mask)
        renderer.pushClip(mask->clipRect());
    if (showOwn && !renderer.clippedAway()) {
        UiDrawContext ctx{renderer, alpha};
        for (auto& comp : o.components()) {
            auto* g = dynamic_cast<UiGraphic*>(comp.get());
            if (!g || !g->enabled() || g->isPendingDestroy() || outsideClip(renderer, *g))
                continue;
            g->draw(ctx);
            ++drawn;
        }
    }
    if (!renderer.clippedAway())
        for (size_t i = 0; i < o.childCount(); ++i)
            if (GameObject* ch = o.child(i))
                drawTree(renderer, *ch, alpha, drawn, skip);
    if (mask)
        renderer.popClip();
}

} // namespace

UiRenderer::UiRenderer(Engine& engine, Renderer& renderer) : engine_(engine), renderer_(renderer) {
    hook_ = engine_.addFrameHook(FramePhase::Render, [this] { drawFrame(); });
}

UiRenderer::~UiRenderer() {
    engine_.removeFrameHook(hook_);
}

void UiRenderer::drawFrame() {
    skipped_ = false;
    if (!skipUnchanged_) {
        drawCanvases();
        return;
    }
    renderer_.setFingerprinting(true);
    drawCanvases();
    renderer_.setFingerprinting(false);
    const uint64_t now = renderer_.fingerprint();
    if (now == shown_ && !forceNext_ && !engine_.routineWake().endOfFrame) {
        skipped_ = true;
        return;
    }
    forceNext_ = false;
    shown_ = now;
    drawCanvases();
}

void UiRenderer::drawCanvases() {
    renderer_.beginFrame(clear_);
    drawn_ = 0;
    for (Canvas* c : rootCanvases(engine_)) {
        if (!c->isActiveAndEnabled())
            continue;
        drawObject(c->gameObject(), 1.0f);
    }
}

void UiRenderer::drawObject(GameObject& o, float alpha) {
    drawTree(renderer_, o, alpha, drawn_, nullptr);
}

bool renderSubtree(Renderer& renderer, GameObject& root, PixelRect screen, Color32 clear,
                   const std::function<bool(const GameObject&)>& skip, Image& out) {
    // Only the rectangle read back needs clearing.
    if (!renderer.beginOffscreen(clear, screen))
        return false;
    int drawn = 0;
    drawTree(renderer, root, 1.0f, drawn, skip ? &skip : nullptr);
    const bool ok = renderer.readPixels(screen, out);
    renderer.endOffscreen();
    return ok;
}

void registerUiComponents() {
    static bool done = false;
    if (done)
        return;
    done = true;
    ComponentRegistry::add<UiImage>("Image");
    ComponentRegistry::add<RawImage>("RawImage");
    ComponentRegistry::add<Text>("Text");
    ComponentRegistry::add<Button>("Button");
    ComponentRegistry::add<Mask>("Mask");
    ComponentRegistry::add<ScrollRect>("ScrollRect");
    ComponentRegistry::add<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    ComponentRegistry::add<VerticalLayoutGroup>("VerticalLayoutGroup");
    ComponentRegistry::add<ContentSizeFitter>("ContentSizeFitter");
    ComponentRegistry::add<MeshFilter>("MeshFilter");
    ComponentRegistry::add<MeshRenderer>("MeshRenderer");
    ComponentRegistry::add<Animator>("Animator");
    ComponentRegistry::add<ParticleEffect>("ParticleEffect");
}

namespace {

nlohmann::json colorJson(ColorF c) {
    return {c.r, c.g, c.b, c.a};
}

nlohmann::json componentJson(const Component& c) {
    nlohmann::json j;
    j["type"] = ComponentRegistry::typeName(c);
    if (auto* b = dynamic_cast<const Behaviour*>(&c))
        j["enabled"] = b->enabled();
    if (auto* t = dynamic_cast<const Text*>(&c)) {
        j["text"] = t->text();
    } else if (auto* i = dynamic_cast<const UiImage*>(&c)) {
        j["sprite"] = i->spriteName();
        j["tint"] = colorJson(i->color());
        j["fillAmount"] = i->fillAmount();
    } else if (auto* r = dynamic_cast<const RawImage*>(&c)) {
        if (r->texture())
            j["textureSize"] = {r->texture()->width(), r->texture()->height()};
        else
            j["textureSize"] = nullptr;
    } else if (auto* btn = dynamic_cast<const Button*>(&c)) {
        j["interactable"] = btn->interactable();
    } else if (auto* g = dynamic_cast<const CanvasGroup*>(&c)) {
        j["alpha"] = g->alpha();
        j["interactable"] = g->interactable();
        j["blocksRaycasts"] = g->blocksRaycasts();
    } else if (auto* s = dynamic_cast<const ScrollRect*>(&c)) {
        Vec2f n = s->normalizedPosition();
        j["normalizedPosition"] = {n.x, n.y};
    }
    return j;
}

void dumpObject(const GameObject& o, float screenHeight, nlohmann::json& out) {
    nlohmann::json j;
    j["path"] = o.path();
    j["name"] = o.name();
    j["activeSelf"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    Rectf b = o.transform().worldBounds();
    // Script pixels: origin at the top-left, so the centre can be tapped as it is.
    j["rect"] = {b.x, screenHeight - b.yMax(), b.width, b.height};
    nlohmann::json comps = nlohmann::json::array();
    for (auto& c : o.components())
        comps.push_back(componentJson(*c));
    j["components"] = std::move(comps);
    out.push_back(std::move(j));
    for (size_t i = 0; i < o.childCount(); ++i)
        if (GameObject* ch = o.child(i))
            dumpObject(*ch, screenHeight, out);
}

} // namespace

nlohmann::json dumpScene(const Engine& engine) {
    nlohmann::json objects = nlohmann::json::array();
    Vec2f screen = engine.screenSize();
    for (size_t i = 0; i < engine.rootCount(); ++i)
        if (GameObject* r = engine.root(i))
            dumpObject(*r, screen.y, objects);
    return {
        {"screen", {screen.x, screen.y}}, {"frame", engine.frameCount()}, {"objects", std::move(objects)}};
}

PixelRect screenPixelRect(const RectTransform& rect) {
    const std::array<Vec2f, 4> corners = rect.worldCorners();
    const Vec2f pos = RectTransform::worldToScreen(corners[0]);
    const Vec2f size{corners[2].x - corners[0].x, corners[1].y - corners[0].y};
    return PixelRect{static_cast<int>(pos.x), static_cast<int>(pos.y), static_cast<int>(size.x),
                     static_cast<int>(size.y)};
}

} // namespace plat
