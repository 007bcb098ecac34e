// image.h — UiImage ("Image" in templates: a sprite, tinted, simple or filled) and RawImage (a texture).
#pragma once

#include "platform/render/sprite.h"
#include "platform/render/ui_graphic.h"

#include <memory>

namespace plat {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class UiImage : public UiGraphic {
public:
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<Sprite> sprite) {
        if (sprite == sprite_)
            return;
        sprite_ = std::move(sprite);
        markLayoutChanged();
    }
    // Loads and sets the sprite of a PNG resource; false (sprite unchanged) when it fails.
    bool setSprite(std::string_view resourcePath);
    // The sprite's name, empty without a sprite.
    std::string spriteName() const { return sprite_ ? sprite_->name() : std::string(); }

    ImageType type() const { return type_; }
    void setType(ImageType t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    // Part shown by a filled image, 0..1 (clamped).
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float a) { fillAmount_ = std::clamp(a, 0.0f, 1.0f); }
    // Where filling starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(int o) { fillOrigin_ = o; }
    // Radial fills sweep clockwise (true) or counter-clockwise.
    bool fillClockwise() const { return fillClockwise_; }
    void setFillClockwise(bool on) { fillClockwise_ = on; }
    // Keeps the sprite's aspect ratio inside the rect.
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on) { preserveAspect_ = on; }

    // Sizes the rect to the sprite's pixel size (one local unit per sprite pixel).
    void setNativeSize();

    void draw(UiDrawContext& ctx) override;
    std::optional<Vec2f> preferredSize() const override;
    // Template properties: "sprite" (resource path), "imageType" ("Simple"/"Filled"), "fillMethod"
    // ("Horizontal"/"Vertical"/"Radial360"), "fillAmount", "fillOrigin", "fillClockwise",
    // "preserveAspect", "nativeSize" (bool: size the rect to the sprite), plus Graphic's.
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

    // The triangles this image draws, in local units (for tests of the fill geometry).
    void buildGeometry(std::vector<Vec2f>& positions, std::vector<Vec2f>& uvs,
                       std::vector<int>& indices) const;

private:
    std::shared_ptr<Sprite> sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;

    Rectf drawRect() const;
};

class RawImage : public UiGraphic {
public:
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void setTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
    // Part of the texture shown, normalised (v from the bottom); default the whole texture.
    Rectf uvRect() const { return uvRect_; }
    void setUvRect(Rectf r) { uvRect_ = r; }
    // Sizes the rect to the texture's pixel size.
    void setNativeSize();

    void draw(UiDrawContext& ctx) override;
    // Template properties: "texture" (PNG resource path), "uvRect" ([x, y, w, h]), plus Graphic's.
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

private:
    std::shared_ptr<Texture> texture_;
    Rectf uvRect_{0, 0, 1, 1};
};

} // namespace plat
