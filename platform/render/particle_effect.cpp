/*
 * Simulates and draws bursts of small spinning rectangles. play() reseeds the generator and throws
 * the first burst from the centre of the object's rect; update() then times further bursts when
 * looping, moves the pieces and removes the expired ones, and draw() turns the rest into one
 * triangle list. Positions stay in local units until draw() applies the world matrix, so pieces in
 * flight follow the object when it moves.
 */
#include "platform/render/particle_effect.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace plat {

namespace {
constexpr float kDeg = 3.14159265358979f / 180.0f;
}

// seed is declared before rng_ in the class, so it already has its value here.
ParticleEffect::ParticleEffect() : rng_(seed) {
    setRaycastTarget(false);
    palette = {{244, 67, 54, 255},  {255, 193, 7, 255},  {76, 175, 80, 255},
               {33, 150, 243, 255}, {156, 39, 176, 255}, {255, 255, 255, 255}};
}

void ParticleEffect::play() {
    // Reseeding makes each play() with the same settings throw the same pieces, and lets a changed
    // seed take effect.
    rng_.seed(seed);
    particles_.clear();
    emitting_ = true;
    sinceBurst_ = 0;
    burst();
}

void ParticleEffect::stop(bool clear) {
    emitting_ = false;
    if (clear)
        particles_.clear();
}

void ParticleEffect::onEnable() {
    if (playOnEnable)
        play();
}

// Appends to the pieces still in flight, so looping bursts may overlap. The order of the random
// draws is part of the result: adding or moving one changes every later piece for a given seed.
void ParticleEffect::burst() {
    std::uniform_real_distribution<float> unit(0, 1);
    auto range = [&](float a, float b) { return a + (b - a) * unit(rng_); };
    Vec2f origin = transform().rect().center();
    for (int i = 0; i < count; ++i) {
        Particle p;
        float angle = (direction + range(-spread, spread)) * kDeg;
        float speed = range(speedMin, speedMax);
        p.position = origin;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.angle = range(0, 360);
        p.spin = range(-720, 720);
        p.size = range(sizeMin, sizeMax);
        // The remainder keeps the index in range should float rounding bring the product up to
        // palette.size().
        p.color = palette.empty()
                      ? Color32{255, 255, 255, 255}
                      : palette[static_cast<size_t>(unit(rng_) * palette.size()) % palette.size()];
        particles_.push_back(p);
    }
}

void ParticleEffect::update() {
    const float dt = engine().deltaTime();
    if (emitting_) {
        sinceBurst_ += dt;
        // A duration of zero or less never repeats, which also keeps fmod from dividing by zero.
        // The remainder carries over to keep the rhythm: with duration 1, a sinceBurst_ of 2.3
        // throws one burst, not two, and leaves 0.3.
        if (loop && duration > 0 && sinceBurst_ >= duration) {
            sinceBurst_ = std::fmod(sinceBurst_, duration);
            burst();
        } else if (!loop) {
            emitting_ = false; // one burst per play
        }
    }
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        // Air drag keeps confetti fluttering rather than falling like stones.
        p.velocity = p.velocity * std::pow(0.35f, dt);
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
    }
    // Once the last piece goes and emission has ended, isPlaying() turns false.
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= lifetime; });
}

void ParticleEffect::draw(UiDrawContext& ctx) {
    if (particles_.empty())
        return;
    Affine2 m = transform().worldMatrix();
    Color32 own = drawColor(ctx.alpha);
    vertices_.clear();
    indices_.clear();
    for (const Particle& p : particles_) {
        // Full strength until the last quarter of the life, then linear to zero: with lifetime 2.5
        // the fade lasts 0.625 s, so at age 2.2 it is 0.3 / 0.625 = 0.48.
        float fade = lifetime > 0 ? std::clamp((lifetime - p.age) / (lifetime * 0.25f), 0.0f, 1.0f) : 1.0f;
        Color32 c{static_cast<uint8_t>(p.color.r * own.r / 255),
                  static_cast<uint8_t>(p.color.g * own.g / 255),
                  static_cast<uint8_t>(p.color.b * own.b / 255),
                  static_cast<uint8_t>(p.color.a * own.a / 255 * fade)};
        float cs = std::cos(p.angle * kDeg), sn = std::sin(p.angle * kDeg);
        // Confetti are strips: half as tall as wide.
        float hx = p.size / 2, hy = p.size / 4;
        // Index of this piece's first corner; the second piece starts at 4 and gets 4, 5, 6, 4, 6,
        // 7.
        int b = static_cast<int>(vertices_.size());
        const Vec2f corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        for (Vec2f k : corners) {
            Vec2f local{p.position.x + k.x * cs - k.y * sn, p.position.y + k.x * sn + k.y * cs};
            vertices_.push_back({m.apply(local), c, {}});
        }
        for (int i : {0, 1, 2, 0, 2, 3})
            indices_.push_back(b + i);
    }
    ctx.renderer.drawTriangles(vertices_, indices_, nullptr);
}

void ParticleEffect::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    UiGraphic::readProperties(p, ctx);
    // A missing key or a value of the wrong type leaves the field as it was; only the latter
    // reports an error.
    auto number = [&](const char* key, float& out) {
        if (!p.contains(key))
            return;
        if (!p[key].is_number())
            ctx.error(std::string(key) + " must be a number");
        else
            out = p[key].get<float>();
    };
    if (p.contains("count")) {
        // The type test must come first, since get<int>() throws on a string.
        if (!p["count"].is_number_integer() || p["count"].get<int>() < 0 || p["count"].get<int>() > 10000)
            ctx.error("count must be a whole number from 0 to 10000");
        else
            count = p["count"].get<int>();
    }
    number("duration", duration);
    number("lifetime", lifetime);
    number("speedMin", speedMin);
    number("speedMax", speedMax);
    number("direction", direction);
    number("spread", spread);
    number("gravity", gravity);
    number("sizeMin", sizeMin);
    number("sizeMax", sizeMax);
    if (p.contains("loop"))
        loop = p["loop"].is_boolean() && p["loop"].get<bool>();
    if (p.contains("playOnEnable"))
        playOnEnable = p["playOnEnable"].is_boolean() && p["playOnEnable"].get<bool>();
    if (p.contains("palette")) {
        if (!p["palette"].is_array()) {
            ctx.error("palette must be a list of colours");
        } else {
            // The list replaces the default colours rather than adding to them; an empty list
            // makes burst() throw white pieces.
            palette.clear();
            for (const auto& c : p["palette"]) {
                ColorF f;
                if (!readColor(c, f)) {
                    ctx.error("palette must be a list of colours");
                    break;
                }
                palette.push_back(toColor32(f));
            }
        }
    }
}

} // namespace plat
