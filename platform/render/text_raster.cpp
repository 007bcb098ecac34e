#include "platform/log.h"
#include "platform/render.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

namespace plat {

namespace {

struct FontKey {
    std::string path;
    int size;
    bool operator<(const FontKey& o) const { return std::tie(path, size) < std::tie(o.path, o.size); }
};

struct BlockKey {
    std::string text;
    TextStyle style;
    bool operator<(const BlockKey& o) const {
        const TextStyle &a = style, &b = o.style;
        auto outline = [](const TextStyle& t) {
            return std::make_tuple(t.outline, t.outlineColor.r, t.outlineColor.g, t.outlineColor.b,
                                   t.outlineColor.a);
        };
        return std::make_tuple(std::cref(text), std::cref(a.fontPath), a.pixelSize, a.color.r, a.color.g,
                               a.color.b, a.color.a, a.wrapWidth, a.alignX, a.lineSpacing, outline(a)) <
               std::make_tuple(std::cref(o.text), std::cref(b.fontPath), b.pixelSize, b.color.r, b.color.g,
                               b.color.b, b.color.a, b.wrapWidth, b.alignX, b.lineSpacing, outline(b));
    }
};

// A rasterised block, the sweep period in which it was last drawn and the tick of its last use.
struct CachedBlock {
    TextBlock block;
    uint64_t sweep = 0;
    uint64_t used = 0;
};

// An open font and the tick of its last use.
struct CachedFont {
    TTF_Font* font = nullptr;
    uint64_t used = 0;
};

// Open fonts kept at once: each pixel size is its own TTF_Font with glyph caches, and
// zooming labels through many sizes must not keep one open per size.
constexpr size_t maxOpenFonts = 8;
// Pixel bytes of cached blocks kept at once; beyond, the least recently used half goes.
constexpr size_t maxBlockBytes = size_t{48} << 20;

size_t blockBytes(const TextBlock& b) {
    return static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4;
}

// Fonts and rasterised blocks for the whole process; closed at exit so leak checks stay quiet.
struct TextCache {
    std::string defaultFont;
    std::map<FontKey, CachedFont> fonts;
    std::map<BlockKey, CachedBlock> blocks;
    size_t bytes = 0;   // pixel bytes of all cached blocks
    uint64_t sweep = 0; // the current period between two unloadUnusedAssets calls
    uint64_t tick = 0;  // counts font and block uses, for least-recently-used eviction
    bool ttfStarted = false;

    ~TextCache() { clear(); }

    void clear() {
        blocks.clear();
        bytes = 0;
        for (auto& [key, cached] : fonts)
            if (cached.font)
                TTF_CloseFont(cached.font);
        fonts.clear();
        if (ttfStarted) {
            TTF_Quit();
            ttfStarted = false;
        }
    }

    TTF_Font* font(const std::string& requested, int size) {
        const std::string& path = requested.empty() ? defaultFont : requested;
        if (path.empty()) {
            logError("text: no font set");
            return nullptr;
        }
        size = std::clamp(size, 1, 1024);
        FontKey key{path, size};
        auto it = fonts.find(key);
        if (it != fonts.end()) {
            it->second.used = ++tick;
            return it->second.font;
        }
        if (fonts.size() >= maxOpenFonts) {
            auto oldest = std::min_element(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
                return a.second.used < b.second.used;
            });
            if (oldest->second.font)
                TTF_CloseFont(oldest->second.font);
            fonts.erase(oldest);
        }
        if (!ttfStarted) {
            if (TTF_Init() != 0) {
                logError(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
                return nullptr;
            }
            ttfStarted = true;
        }
        TTF_Font* f = TTF_OpenFontIndex(path.c_str(), size, 0);
        if (!f)
            logError("text: cannot open font " + path + ": " + TTF_GetError());
        // A failed font is remembered too, so a broken path logs once rather than every frame.
        fonts[key] = CachedFont{f, ++tick};
        return f;
    }

    void addBlock(BlockKey key, const TextBlock& block) {
        bytes += blockBytes(block);
        blocks.emplace(std::move(key), CachedBlock{block, sweep, ++tick});
        // Bounded: labels change text all the time (percentages, counters) and zoom through sizes.
        if (blocks.size() <= 2048 && bytes <= maxBlockBytes)
            return;
        std::vector<uint64_t> uses;
        uses.reserve(blocks.size());
        for (const auto& [k, b] : blocks)
            uses.push_back(b.used);
        std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
        const uint64_t cut = uses[uses.size() / 2];
        for (auto it = blocks.begin(); it != blocks.end();) {
            if (it->second.used < cut) {
                bytes -= blockBytes(it->second.block);
                it = blocks.erase(it);
            } else {
                ++it;
            }
        }
    }
};

TextCache& cache() {
    static TextCache c;
    return c;
}

// Byte length of the UTF-8 sequence starting with this byte.
size_t utf8Length(unsigned char c) {
    if (c < 0x80)
        return 1;
    if ((c >> 5) == 0x6)
        return 2;
    if ((c >> 4) == 0xE)
        return 3;
    if ((c >> 3) == 0x1E)
        return 4;
    return 1;
}

// CJK punctuation that must not begin a line.
bool isClosingPunctuation(std::string_view ch) {
    static constexpr std::string_view closing[] = {"。", "，", "、", "！", "？", "；", "：",
                                                   "）", "」", "』", "》", "】", "…",  "．"};
    for (std::string_view c : closing)
        if (ch == c)
            return true;
    return false;
}

// Tokens that may not be split across lines: runs of non-space ASCII/Latin, single CJK
// characters (multi-byte sequences), single spaces and newlines.
std::vector<std::string> tokenise(std::string_view text) {
    std::vector<std::string> tokens;
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            tokens.push_back(std::move(word));
        word.clear();
    };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = std::min(utf8Length(c), text.size() - i);
        if (c == ' ' || c == '\n') {
            flush();
            tokens.emplace_back(1, static_cast<char>(c));
        } else if (n >= 3) {
            // Three- and four-byte sequences are CJK or symbols: a line may break around each,
            // except before closing punctuation, which stays with the character before it.
            flush();
            const std::string_view ch = text.substr(i, n);
            if (isClosingPunctuation(ch) && !tokens.empty() && tokens.back() != " " && tokens.back() != "\n")
                tokens.back().append(ch);
            else
                tokens.emplace_back(ch);
        } else {
            word.append(text.substr(i, n));
        }
        i += n;
    }
    flush();
    return tokens;
}

int textWidth(TTF_Font* font, const std::string& s) {
    if (s.empty())
        return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(font, s.c_str(), &w, &h);
    return w;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::vector<std::string> wrapWith(TTF_Font* font, std::string_view text, int wrapWidth) {
    std::vector<std::string> lines;
    std::string line;
    auto breakLine = [&] {
        lines.push_back(trimRight(std::move(line)));
        line.clear();
    };
    for (const std::string& token : tokenise(text)) {
        if (token == "\n") {
            breakLine();
            continue;
        }
        if (wrapWidth <= 0 || textWidth(font, line + token) <= wrapWidth) {
            if (!(line.empty() && token == " " && !lines.empty()))
                line += token;
            continue;
        }
        if (token == " ") {
            breakLine();
            continue;
        }
        if (!line.empty() && !trimRight(line).empty())
            breakLine();
        line.clear();
        if (textWidth(font, token) <= wrapWidth) {
            line = token;
            continue;
        }
        // A word wider than the whole line: split it between characters.
        for (size_t i = 0; i < token.size();) {
            size_t n = std::min(utf8Length(static_cast<unsigned char>(token[i])), token.size() - i);
            std::string piece = token.substr(i, n);
            if (!line.empty() && textWidth(font, line + piece) > wrapWidth)
                breakLine();
            line += piece;
            i += n;
        }
    }
    lines.push_back(trimRight(std::move(line)));
    return lines;
}

// The glyphs of `fill` over a ring `radius` pixels wide around them: the ring's coverage at a
// pixel is the most glyph coverage within that distance (a round dilation), so thin strokes
// get the same ring as thick ones.
std::shared_ptr<Texture> outlined(const Texture& fill, int radius, Color32 ring) {
    const int w = fill.width(), h = fill.height();
    const int W = w + 2 * radius, H = h + 2 * radius;
    auto out = std::make_shared<Texture>(W, H, TextureFormat::RGBA32);
    std::span<const uint8_t> src = fill.data();
    std::span<uint8_t> dst = out->data();
    auto alphaAt = [&](int x, int y) -> int {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : src[(static_cast<size_t>(y) * w + x) * 4 + 3];
    };
    // Disk offsets, one span per row.
    std::vector<int> reach(2 * radius + 1);
    for (int dy = -radius; dy <= radius; ++dy)
        reach[dy + radius] =
            static_cast<int>(std::floor(std::sqrt(double(radius * radius - dy * dy)) + 1e-9));
    // Rows first: the most alpha along each row within every reach, then the disk is the
    // maximum of those over the rows in range.
    std::vector<uint8_t> ringAlpha(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            int most = 0;
            for (int dy = -radius; dy <= radius && most < 255; ++dy) {
                const int sy = y - radius + dy;
                if (sy < 0 || sy >= h)
                    continue;
                const int r = reach[dy + radius];
                for (int dx = -r; dx <= r; ++dx)
                    most = std::max(most, alphaAt(x - radius + dx, sy));
            }
            ringAlpha[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(most);
        }
    }
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            uint8_t* d = &dst[(static_cast<size_t>(y) * W + x) * 4];
            const float ra = ringAlpha[static_cast<size_t>(y) * W + x] / 255.0f * (ring.a / 255.0f);
            const int fx = x - radius, fy = y - radius;
            const bool inside = fx >= 0 && fy >= 0 && fx < w && fy < h;
            const uint8_t* s = inside ? &src[(static_cast<size_t>(fy) * w + fx) * 4] : nullptr;
            const float fa = s ? s[3] / 255.0f : 0.0f;
            // The glyph over the ring (straight alpha).
            const float a = fa + ra * (1 - fa);
            if (a <= 0)
                continue;
            for (int k = 0; k < 3; ++k) {
                const float fc = s ? s[k] / 255.0f : 0.0f;
                const float rc = (k == 0 ? ring.r : k == 1 ? ring.g : ring.b) / 255.0f;
                d[k] = toByte((fc * fa + rc * ra * (1 - fa)) / a + 0.5f / 255.0f);
            }
            d[3] = toByte(a + 0.5f / 255.0f);
        }
    }
    return out;
}

} // namespace

bool parseTextAnchor(std::string_view name, TextAnchor& out) {
    static const std::pair<const char*, TextAnchor> names[] = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight},     {"TopLeft", TextAnchor::UpperLeft},
        {"TopCenter", TextAnchor::UpperCenter},     {"TopRight", TextAnchor::UpperRight},
        {"Left", TextAnchor::MiddleLeft},           {"Center", TextAnchor::MiddleCenter},
        {"Right", TextAnchor::MiddleRight},         {"BottomLeft", TextAnchor::LowerLeft},
        {"BottomCenter", TextAnchor::LowerCenter},  {"BottomRight", TextAnchor::LowerRight},
    };
    for (auto& [n, a] : names)
        if (name == n) {
            out = a;
            return true;
        }
    return false;
}

float anchorX(TextAnchor anchor) {
    return (static_cast<int>(anchor) % 3) * 0.5f;
}

float anchorY(TextAnchor anchor) {
    return 1.0f - (static_cast<int>(anchor) / 3) * 0.5f;
}

void setDefaultFontPath(const std::string& path) {
    cache().defaultFont = path;
}

const std::string& defaultFontPath() {
    return cache().defaultFont;
}

std::vector<std::string> wrapText(std::string_view text, const TextStyle& style) {
    TTF_Font* font = cache().font(style.fontPath, style.pixelSize);
    if (!font)
        return {};
    return wrapWith(font, text, style.wrapWidth);
}

bool measureText(std::string_view text, const TextStyle& style, int& width, int& height) {
    width = height = 0;
    TTF_Font* font = cache().font(style.fontPath, style.pixelSize);
    if (!font)
        return false;
    if (text.empty())
        return true;
    auto lines = wrapWith(font, text, style.wrapWidth);
    int skip = static_cast<int>(std::lround(TTF_FontLineSkip(font) * style.lineSpacing));
    for (auto& l : lines)
        width = std::max(width, textWidth(font, l));
    height = TTF_FontHeight(font) + skip * static_cast<int>(lines.size() - 1);
    return true;
}

TextBlock renderText(std::string_view text, const TextStyle& style) {
    if (text.empty())
        return {};
    TextCache& c = cache();
    BlockKey key{std::string(text), style};
    if (auto it = c.blocks.find(key); it != c.blocks.end()) {
        it->second.sweep = c.sweep;
        it->second.used = ++c.tick;
        return it->second.block;
    }
    TTF_Font* font = c.font(style.fontPath, style.pixelSize);
    if (!font)
        return {};
    auto lines = wrapWith(font, text, style.wrapWidth);
    int skip = static_cast<int>(std::lround(TTF_FontLineSkip(font) * style.lineSpacing));
    int lineHeight = TTF_FontHeight(font);
    int width = 0;
    for (auto& l : lines)
        width = std::max(width, textWidth(font, l));
    int height = lineHeight + skip * static_cast<int>(lines.size() - 1);
    TextBlock block;
    block.lines = static_cast<int>(lines.size());
    if (width <= 0 || height <= 0)
        return block;
    auto texture = std::make_shared<Texture>(width, height, TextureFormat::RGBA32);
    SDL_Color fg{style.color.r, style.color.g, style.color.b, 255};
    auto bytes = texture->data();
    for (size_t li = 0; li < lines.size(); ++li) {
        if (lines[li].empty())
            continue; // SDL_ttf returns no surface for an empty line
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[li].c_str(), fg);
        if (!s) {
            logError(std::string("text: cannot render \"") + lines[li] + "\": " + TTF_GetError());
            continue;
        }
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba)
            continue;
        int x0 = static_cast<int>(std::lround((width - rgba->w) * std::clamp(style.alignX, 0.0f, 1.0f)));
        int top = static_cast<int>(li) * skip; // from the top of the block
        const auto* src = static_cast<const uint8_t*>(rgba->pixels);
        for (int sy = 0; sy < rgba->h; ++sy) {
            int ty = height - 1 - (top + sy); // rows from the bottom
            if (ty < 0 || ty >= height)
                continue;
            for (int sx = 0; sx < rgba->w; ++sx) {
                int tx = x0 + sx;
                if (tx < 0 || tx >= width)
                    continue;
                const uint8_t* p = src + sy * rgba->pitch + sx * 4;
                uint8_t* d = &bytes[(static_cast<size_t>(ty) * width + tx) * 4];
                uint8_t a = static_cast<uint8_t>(p[3] * style.color.a / 255);
                if (a >= d[3]) {
                    d[0] = p[0];
                    d[1] = p[1];
                    d[2] = p[2];
                    d[3] = a;
                }
            }
        }
        SDL_FreeSurface(rgba);
    }
    if (style.outline > 0) {
        texture = outlined(*texture, std::min(style.outline, 64), style.outlineColor);
        width = texture->width();
        height = texture->height();
    }
    texture->apply();
    block.texture = texture;
    block.width = width;
    block.height = height;
    c.addBlock(std::move(key), block);
    return block;
}

size_t textCacheSize() {
    return cache().blocks.size();
}

size_t openFontCount() {
    size_t n = 0;
    for (const auto& [key, cached] : cache().fonts)
        n += cached.font != nullptr;
    return n;
}

void clearTextCache() {
    cache().clear();
}

size_t unloadUnusedAssets() {
    TextCache& c = cache();
    size_t dropped = 0;
    for (auto it = c.blocks.begin(); it != c.blocks.end();) {
        if (it->second.sweep != c.sweep) {
            c.bytes -= blockBytes(it->second.block);
            it = c.blocks.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    ++c.sweep;
    return dropped;
}

} // namespace plat
