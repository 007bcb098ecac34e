#include "platform/render/ui_renderer.h"

#include "platform/log.h"
#include "platform/ui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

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

// The bounds of a local rect's corners mapped by m (normalised, so a negative size is fine).
Rectf mappedBounds(const Affine2& m, const Rectf& r) {
    const Vec2f p[4] = {m.apply({r.x, r.y}), m.apply({r.x, r.yMax()}), m.apply({r.xMax(), r.yMax()}),
                        m.apply({r.xMax(), r.y})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2f& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool finite(const Rectf& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

using Extent = GameObject::DrawExtent;

// Where an object and its subtree can draw, in its local units, for its rect `rect`: the
// union of what outsideClip would test for each image and text below it (inactive and
// disabled ones too, so that switching them needs no care), or anywhere when some other
// graphic (a mesh, particles) or a non-finite value is there. Kept on the object until a
// change in the subtree forgets it, so a still subtree costs one look.
const Extent& drawExtent(const GameObject& o, const Rectf& rect) {
    Extent& e = o.drawExtent();
    if (e.state != Extent::State::Unknown && e.rect == rect)
        return e;
    Extent::State state = Extent::State::Nothing;
    Rectf bounds{};
    auto add = [&](const Rectf& r) {
        if (state == Extent::State::Anywhere)
            return;
        if (!finite(r)) {
            state = Extent::State::Anywhere;
        } else if (state == Extent::State::Nothing) {
            bounds = r;
            state = Extent::State::Bounded;
        } else {
            const float x0 = std::min(bounds.x, r.x), y0 = std::min(bounds.y, r.y);
            const float x1 = std::max(bounds.xMax(), r.xMax()), y1 = std::max(bounds.yMax(), r.yMax());
            bounds = {x0, y0, x1 - x0, y1 - y0};
        }
    };
    const Rectf own = mappedBounds(Affine2::identity(), rect);
    for (auto& comp : o.components()) {
        const auto* g = dynamic_cast<const UiGraphic*>(comp.get());
        if (!g)
            continue;
        if (dynamic_cast<const UiImage*>(g) || dynamic_cast<const RawImage*>(g))
            add(own);
        else if (dynamic_cast<const Text*>(g))
            add({own.x - own.width, own.y - own.height, own.width * 3, own.height * 3});
        else
            state = Extent::State::Anywhere;
    }
    for (size_t i = 0; i < o.childCount() && state != Extent::State::Anywhere; ++i) {
        const GameObject* ch = o.child(i);
        if (!ch)
            continue;
        const RectTransform& t = ch->transform();
        const Extent& ce = drawExtent(*ch, t.rectIn(rect));
        if (ce.state == Extent::State::Anywhere)
            state = Extent::State::Anywhere;
        else if (ce.state == Extent::State::Bounded)
            add(mappedBounds(t.localMatrixIn(rect), ce.bounds));
    }
    e.state = state;
    e.bounds = bounds;
    e.rect = rect;
    return e;
}

// Whether nothing in a subtree can draw inside the current clip, so that walking it would
// draw nothing: the per-graphic test (outsideClip) would leave out every graphic in it.
// `world` and `rect` are the object's world matrix and rect. Its extent is widened by a
// pixel so that rounding on the way up cannot drop a graphic that touches the clip.
bool cannotReachClip(const Renderer& renderer, const GameObject& o, const Affine2& world, const Rectf& rect) {
    if (!renderer.hasClip())
        return false;
    const Extent& e = drawExtent(o, rect);
    if (e.state == Extent::State::Nothing)
        return true;
    if (e.state != Extent::State::Bounded)
        return false;
    Rectf b = mappedBounds(world, e.bounds);
    if (!finite(b))
        return false;
    b = {b.x - 1, b.y - 1, b.width + 2, b.height + 2};
    return !overlaps(b, renderer.currentClip());
}

struct Walk {
    Renderer& renderer;
    int& drawn;
    size_t& visits;
    const std::function<bool(const GameObject&)>* skip;
};

void drawTree(Walk& w, GameObject& o, const Affine2& world, const Rectf& rect, float alpha) {
    ++w.visits;
    if (w.skip && (*w.skip)(o))
        return;
    if (!o.activeSelf() || o.isPendingDestroy())
        return;
    Renderer& renderer = w.renderer;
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
            ++w.drawn;
        }
    }
    if (!renderer.clippedAway())
        for (size_t i = 0; i < o.childCount(); ++i)
            if (GameObject* ch = o.child(i)) {
                const RectTransform& t = ch->transform();
                const Rectf childRect = t.rectIn(rect);
                const Affine2 childWorld = world * t.localMatrixIn(rect);
                if (!cannotReachClip(renderer, *ch, childWorld, childRect))
                    drawTree(w, *ch, childWorld, childRect, alpha);
            }
    if (mask)
        renderer.popClip();
}

void drawTree(Walk& w, GameObject& o, float alpha) {
    const RectTransform& t = o.transform();
    drawTree(w, o, t.worldMatrix(), t.rect(), alpha);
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
    Walk w{renderer_, drawn_, engine_.frameStats().drawWalkVisits, nullptr};
    drawTree(w, o, alpha);
}

bool renderSubtree(Renderer& renderer, GameObject& root, PixelRect screen, Color32 clear,
                   const std::function<bool(const GameObject&)>& skip, Image& out) {
    // Only the rectangle read back needs clearing.
    if (!renderer.beginOffscreen(clear, screen))
        return false;
    int drawn = 0;
    size_t visits = 0;
    Walk w{renderer, drawn, visits, skip ? &skip : nullptr};
    drawTree(w, root, 1.0f);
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
