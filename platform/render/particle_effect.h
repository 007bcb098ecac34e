// particle_effect.h — ParticleEffect: a confetti burst of small coloured quads.
//
// play() throws `count` pieces from the object's pivot, upwards in a cone, with random
// speed, spin, size and a colour from the palette; gravity pulls them down and each lives
// `lifetime` seconds, fading out in its last quarter. With loop the burst repeats every
// `duration` seconds until stop(). Distances are in the object's local units, times in
// seconds of game time. Random numbers come from a seeded generator: runs repeat exactly.
#pragma once

#include "platform/render/ui_graphic.h"

#include <random>
#include <vector>

namespace plat {

class ParticleEffect : public UiGraphic {
public:
    ParticleEffect();

    void play();
    // Ends emission; with clear the pieces in flight vanish too.
    void stop(bool clear = true);
    // Emitting or pieces still in flight.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }

    int count = 120;       // pieces per burst
    float duration = 1.0f; // seconds between bursts when looping
    bool loop = false;
    bool playOnEnable = false;
    float lifetime = 2.5f;                 // seconds
    float speedMin = 700, speedMax = 1500; // local units per second
    float direction = 90;                  // degrees, counter-clockwise from +x
    float spread = 35;                     // degrees either side of the direction
    float gravity = 1600;                  // local units per second², downwards
    float sizeMin = 14, sizeMax = 26;      // local units
    std::vector<Color32> palette;
    uint32_t seed = 12345;

    void draw(UiDrawContext& ctx) override;
    // Template properties: the fields above by name ("count", "lifetime", …, "palette" as a
    // list of colours), plus Graphic's.
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    void onEnable() override;
    void update() override;

private:
    struct Particle {
        Vec2f position, velocity;
        float age = 0, angle = 0, spin = 0, size = 0;
        Color32 color;
    };
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    bool emitting_ = false;
    float sinceBurst_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;

    void burst();
};

} // namespace plat
