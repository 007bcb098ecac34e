/*
 * Draws sprites and textures as tinted triangles placed by the object's transform. UiImage fits
 * its rect to the sprite's aspect if asked, builds positions, uvs and indices for a whole, partial
 * or radial fill, then moves the points to world space and sends them to the renderer in one call.
 * RawImage has no fill and sends a single quad. Both draw nothing when the final colour has zero
 * alpha, and both report bad template values through the template context.
 */
#include "platform/render/image.h"

#include "platform/log.h"
#include "platform/resources.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace plat {

namespace {

constexpr float kPi = 3.14159265358979f;

// Point where a ray from the centre of r at angle a (radians) leaves r.
Vec2f rayToEdge(const Rectf& r, float a) {
    Vec2f c = r.center();
    float hx = r.width / 2, hy = r.height / 2;
    float dx = std::cos(a), dy = std::sin(a);
    // Distances along the ray to the vertical and the horizontal sides; the nearer one is where it
    // leaves. In a 100 by 50 rect at angle 0, tx is 50 and ty is 1e30, so the ray ends in the
    // middle of the right side. The threshold avoids dividing by a component close to zero.
    float tx = std::abs(dx) > 1e-6f ? hx / std::abs(dx) : 1e30f;
    float ty = std::abs(dy) > 1e-6f ? hy / std::abs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}

} // namespace

bool UiImage::setSprite(std::string_view resourcePath) {
    auto s = Sprite::load(resourcePath);
    if (!s)
        return false;
    sprite_ = std::move(s);
    return true;
}

void UiImage::setNativeSize() {
    if (!sprite_)
        return;
    transform().setSize(
        {static_cast<float>(sprite_->rect().width), static_cast<float>(sprite_->rect().height)});
}

std::optional<Vec2f> UiImage::preferredSize() const {
    // Having no size, unlike a size of zero, lets preferredSizeOf() go on to the object's next
    // graphic.
    if (!sprite_)
        return std::nullopt;
    return Vec2f{static_cast<float>(sprite_->rect().width), static_cast<float>(sprite_->rect().height)};
}

Rectf UiImage::drawRect() const {
    Rectf r = transform().rect();
    // Both heights are divisors below, so a flat sprite or rect is drawn unfitted.
    if (!preserveAspect_ || !sprite_ || sprite_->rect().height == 0 || r.height == 0)
        return r;
    float spriteAspect = static_cast<float>(sprite_->rect().width) / sprite_->rect().height;
    float rectAspect = r.width / r.height;
    Vec2f c = r.center();
    // A sprite wider in shape than the rect keeps the full width and is centred vertically: 200 by
    // 100 in a 100 by 100 rect has aspect 2 against 1, so h is 50 and 25 units stay free above and
    // below. Otherwise the height is kept and the width shrinks.
    if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        return {r.x, c.y - h / 2, r.width, h};
    }
    float w = r.height * spriteAspect;
    return {c.x - w / 2, r.y, w, r.height};
}

void UiImage::buildGeometry(std::vector<Vec2f>& pos, std::vector<Vec2f>& uvs, std::vector<int>& idx) const {
    // The vectors are emptied first so callers can reuse them; an image with nothing to show
    // leaves them empty, which draw() tests.
    pos.clear();
    uvs.clear();
    idx.clear();
    const Rectf r = drawRect();
    const Rectf uv = sprite_ ? sprite_->uv() : Rectf{0, 0, 1, 1};
    // Texture coordinates follow a point's place in the whole drawn rect, so a partial fill crops
    // the sprite and does not squeeze it. A rect without width or height maps to the low edge in
    // place of a division by zero.
    auto uvAt = [&](Vec2f p) {
        float fx = r.width != 0 ? (p.x - r.x) / r.width : 0;
        float fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
        return Vec2f{uv.x + fx * uv.width, uv.y + fy * uv.height};
    };
    auto quad = [&](Rectf q) {
        int b = static_cast<int>(pos.size());
        Vec2f corners[4] = {{q.x, q.y}, {q.xMax(), q.y}, {q.xMax(), q.yMax()}, {q.x, q.yMax()}};
        for (Vec2f c : corners) {
            pos.push_back(c);
            uvs.push_back(uvAt(c));
        }
        for (int i : {0, 1, 2, 0, 2, 3})
            idx.push_back(b + i);
    };
    // A full radial fill also takes this path, which spares the fan a sweep whose start and end
    // rays coincide.
    if (type_ == ImageType::Simple || fillAmount_ >= 1.0f) {
        quad(r);
        return;
    }
    if (fillAmount_ <= 0)
        return;
    switch (fillMethod_) {
    case FillMethod::Horizontal: {
        float w = r.width * fillAmount_;
        // With origin 1 the strip hangs on the far side: a rect 200 wide at 0.25 gives w = 50,
        // starting 50 before the right edge. Other origin values fill from the left.
        quad(fillOrigin_ == 1 ? Rectf{r.xMax() - w, r.y, w, r.height} : Rectf{r.x, r.y, w, r.height});
        return;
    }
    case FillMethod::Vertical: {
        float h = r.height * fillAmount_;
        quad(fillOrigin_ == 1 ? Rectf{r.x, r.yMax() - h, r.width, h} : Rectf{r.x, r.y, r.width, h});
        return;
    }
    case FillMethod::Radial360: {
        // A fan from the centre: the start ray, every corner inside the sweep, the end ray.
        static const float origins[4] = {-kPi / 2, 0, kPi / 2, kPi}; // bottom, right, top, left
        // setFillOrigin() and templates store the number unchecked, so it is clamped before it
        // indexes the table.
        float a0 = origins[std::clamp(fillOrigin_, 0, 3)];
        // Angles grow counter-clockwise, hence the negative clockwise sweep. From the top at 0.25
        // clockwise, a0 is pi/2 and the sweep -pi/2, ending at the right. On a square the fan is
        // the centre, top middle, top right corner and right middle: two triangles.
        float sweep = fillAmount_ * 2 * kPi * (fillClockwise_ ? -1.0f : 1.0f);
        Vec2f c = r.center();
        // The corner angles come from the rect's own proportions, since they are at 45 degrees
        // only in a square.
        float cornerAngles[4] = {
            std::atan2(r.height / 2, r.width / 2), std::atan2(r.height / 2, -r.width / 2),
            std::atan2(-r.height / 2, -r.width / 2), std::atan2(-r.height / 2, r.width / 2)};
        std::vector<float> angles{a0};
        // Corners met along the sweep, in sweep order.
        std::vector<std::pair<float, float>> met; // (distance along the sweep, angle)
        for (float ca : cornerAngles) {
            float d = fillClockwise_ ? a0 - ca : ca - a0;
            // The double fmod brings negative differences into one turn from 0: -pi/2 becomes
            // 3pi/2.
            d = std::fmod(std::fmod(d, 2 * kPi) + 2 * kPi, 2 * kPi);
            // A corner lying exactly on the start or end ray is left out because that ray already
            // supplies the point.
            if (d > 0 && d < std::abs(sweep))
                met.push_back({d, ca});
        }
        // The corners are listed counter-clockwise from the top right, so they need sorting to
        // follow the actual start and direction; out of order, the fan's triangles would overlap.
        std::sort(met.begin(), met.end());
        for (auto& m : met)
            angles.push_back(m.second);
        angles.push_back(a0 + sweep);
        pos.push_back(c);
        uvs.push_back(uvAt(c));
        for (float a : angles) {
            Vec2f p = rayToEdge(r, a);
            pos.push_back(p);
            uvs.push_back(uvAt(p));
        }
        // Each pair of neighbouring rim points forms a triangle with the centre, point 0. The last
        // is not joined to the first, which leaves the unfilled part open.
        for (int i = 1; i + 1 < static_cast<int>(pos.size()); ++i) {
            idx.push_back(0);
            idx.push_back(i);
            idx.push_back(i + 1);
        }
        return;
    }
    }
}

void UiImage::draw(UiDrawContext& ctx) {
    // These buffers keep their capacity between draws on a thread; their old contents are cleared
    // or overwritten below.
    thread_local std::vector<Vec2f> pos, uvs;
    thread_local std::vector<int> idx;
    thread_local std::vector<Vertex> verts;
    buildGeometry(pos, uvs, idx);
    if (idx.empty())
        return;
    Color32 color = drawColor(ctx.alpha);
    if (color.a == 0)
        return;
    Affine2 m = transform().worldMatrix();
    verts.resize(pos.size());
    for (size_t i = 0; i < pos.size(); ++i)
        verts[i] = {m.apply(pos[i]), color, uvs[i]};
    ctx.renderer.drawTriangles(verts, idx, sprite_ ? sprite_->texture().get() : nullptr);
}

void UiImage::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    UiGraphic::readProperties(p, ctx);
    if (p.contains("sprite")) {
        if (!p["sprite"].is_string())
            ctx.error("sprite must be a resource path");
        else if (!setSprite(p["sprite"].get<std::string>()))
            ctx.error("sprite " + p["sprite"].get<std::string>() + " cannot be loaded");
    }
    // "type" already names the component, so the image type has its own key.
    if (p.contains("imageType")) {
        // A value that is not a string equals neither name, so it ends in the error branch without
        // a type check.
        const auto& v = p["imageType"];
        if (v == "Simple")
            type_ = ImageType::Simple;
        else if (v == "Filled")
            type_ = ImageType::Filled;
        else
            ctx.error("imageType must be \"Simple\" or \"Filled\"");
    }
    if (p.contains("fillMethod")) {
        const auto& v = p["fillMethod"];
        if (v == "Horizontal")
            fillMethod_ = FillMethod::Horizontal;
        else if (v == "Vertical")
            fillMethod_ = FillMethod::Vertical;
        else if (v == "Radial360")
            fillMethod_ = FillMethod::Radial360;
        else
            ctx.error("fillMethod must be \"Horizontal\", \"Vertical\" or \"Radial360\"");
    }
    if (p.contains("fillAmount")) {
        if (!p["fillAmount"].is_number())
            ctx.error("fillAmount must be a number");
        else
            setFillAmount(p["fillAmount"].get<float>());
    }
    if (p.contains("fillOrigin")) {
        if (!p["fillOrigin"].is_number_integer())
            ctx.error("fillOrigin must be a whole number");
        else
            fillOrigin_ = p["fillOrigin"].get<int>();
    }
    if (p.contains("fillClockwise")) {
        if (!p["fillClockwise"].is_boolean())
            ctx.error("fillClockwise must be true or false");
        else
            fillClockwise_ = p["fillClockwise"].get<bool>();
    }
    if (p.contains("preserveAspect")) {
        if (!p["preserveAspect"].is_boolean())
            ctx.error("preserveAspect must be true or false");
        else
            preserveAspect_ = p["preserveAspect"].get<bool>();
    }
    // This comes after the sprite is read because the size is taken from it; without a sprite
    // nothing is resized.
    if (p.value("nativeSize", false) == true)
        setNativeSize();
}

void RawImage::setNativeSize() {
    if (texture_)
        transform().setSize({static_cast<float>(texture_->width()), static_cast<float>(texture_->height())});
}

void RawImage::draw(UiDrawContext& ctx) {
    Color32 color = drawColor(ctx.alpha);
    if (color.a == 0)
        return;
    ctx.renderer.drawQuad(transform().worldMatrix(), transform().rect(), color, texture_.get(), uvRect_);
}

void RawImage::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    UiGraphic::readProperties(p, ctx);
    if (p.contains("texture")) {
        if (!p["texture"].is_string()) {
            ctx.error("texture must be a resource path");
        } else {
            std::string path = p["texture"].get<std::string>();
            auto bytes = Resources::loadBytes(path, {".png"});
            if (!bytes)
                ctx.error("texture " + path + " is missing");
            else if (!(texture_ = Texture::fromPng(*bytes, path)))
                ctx.error("texture " + path + " cannot be decoded");
        }
    }
    if (p.contains("uvRect")) {
        const auto& v = p["uvRect"];
        // The length is tested before the elements, as indexing a constant array past its end is
        // undefined.
        if (!v.is_array() || v.size() != 4 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number() ||
            !v[3].is_number())
            ctx.error("uvRect must be [x, y, width, height]");
        else
            uvRect_ = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    }
}

} // namespace plat
