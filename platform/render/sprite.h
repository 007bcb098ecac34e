// sprite.h — Sprite: a named picture (a texture, or a rectangle of one) for Image.
//
// Sprites load from PNG resources by path without extension ("Sprites/btn_play") and
// are shared: loading the same path twice gives the same sprite while someone holds it.
// With a variant set (a language tag), a path loads "PATH.VARIANT" where that resource
// exists, e.g. "Sprites/btn_play.en-US" — a picture with words drawn for that language —
// under the plain path's name.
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
    // The variant later loads prefer ("" = none); process-wide.
    static void setVariant(std::string variant);
    static const std::string& variant();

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
