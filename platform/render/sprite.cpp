/*
 * Turns PNG resources into shared sprites and maps pixel rectangles to texture coordinates. A load
 * checks a process-wide weak cache, then the current variant's resource, then the plain one. The
 * variant is read at each load, so set it before the loads it should affect.
 */
#include "platform/render/sprite.h"

#include "platform/log.h"
#include "platform/resources.h"

#include <map>

namespace plat {

Sprite::Sprite(std::string name, std::shared_ptr<Texture> texture, std::optional<PixelRect> rect)
    : name_(std::move(name)), texture_(std::move(texture)) {
    rect_ =
        rect ? *rect : PixelRect{0, 0, texture_ ? texture_->width() : 0, texture_ ? texture_->height() : 0};
}

Rectf Sprite::uv() const {
    // Avoids dividing by zero: a missing or empty texture gives the full range.
    if (!texture_ || texture_->width() == 0 || texture_->height() == 0)
        return {0, 0, 1, 1};
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // In a 256x128 texture, {64, 32, 128, 64} gives {0.25, 0.25, 0.5, 0.5}.
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

namespace {

std::string& spriteVariant() {
    static std::string v;
    return v;
}

} // namespace

void Sprite::setVariant(std::string variant) {
    spriteVariant() = std::move(variant);
}

const std::string& Sprite::variant() {
    return spriteVariant();
}

std::shared_ptr<Sprite> Sprite::load(std::string_view resourcePath) {
    // Shared while in use: many buttons show the same few pictures.
    static std::map<std::string, std::weak_ptr<Sprite>, std::less<>> cache;
    std::string key(resourcePath);
    // Keyed by variant too, so changing it never returns the earlier variant's sprite.
    const std::string cacheKey = spriteVariant().empty() ? key : key + "\n" + spriteVariant();
    if (auto it = cache.find(cacheKey); it != cache.end())
        if (auto s = it->second.lock())
            return s;
    std::optional<std::vector<uint8_t>> bytes;
    if (!spriteVariant().empty())
        bytes = Resources::loadBytes(key + "." + spriteVariant(), {".png"});
    if (!bytes)
        bytes = Resources::loadBytes(resourcePath, {".png"});
    if (!bytes) {
        logError("sprite: no PNG resource " + key);
        return nullptr;
    }
    auto texture = Texture::fromPng(*bytes, key);
    if (!texture)
        return nullptr;
    auto slash = key.find_last_of('/');
    std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
    // Cuts only a trailing extension: "Sprites/a.png" is named "a".
    if (auto dot = name.rfind(".png"); dot != std::string::npos && dot + 4 == name.size())
        name.resize(dot);
    auto sprite = std::make_shared<Sprite>(name, texture);
    // Replaces any expired entry; a plain fallback is also stored under the variant's key.
    cache[cacheKey] = sprite;
    return sprite;
}

} // namespace plat
