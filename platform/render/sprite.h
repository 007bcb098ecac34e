// sprite.h — Sprite: a named picture (a texture, or a rectangle of one) for Image.
//
// Sprites load from PNG resources by path without extension ("Sprites/btn_play") and
// are shared: loading the same path twice gives the same sprite while someone holds it.
#pragma once

#include "platform/render.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class Sprite {
public:
    // A sprite over a whole texture (or a rectangle of it, texture pixels from the bottom-left).
    Sprite(std::string name, std::shared_ptr<Texture> texture, std::optional<PixelRect> rect = std::nullopt);

    // The sprite of a PNG resource (path without extension); null with a logged error.
    static std::shared_ptr<Sprite> load(std::string_view resourcePath);

    const std::string& name() const { return name_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Rectangle of the texture in texture pixels (y from the bottom).
    PixelRect rect() const { return rect_; }
    // The rectangle as normalised texture coordinates (v from the bottom).
    Rectf uv() const;

private:
    std::string name_;
    std::shared_ptr<Texture> texture_;
    PixelRect rect_;
};

} // namespace plat
