/*
 * Builds content addresses by joining a current base URL to a fixed path pattern, then putting
 * catalogue names into that pattern. The three bases sit in one shared record, which the setters
 * replace as a whole and the entry methods read on each call. A changed base therefore shows in
 * addresses asked for afterwards, while strings handed out earlier keep the old one. FillUrl and
 * FillResourcePath check the names before substitution; FillPath goes straight to substitution.
 */
#include "content/ObjectsFullName.h"

#include "platform/log.h"

#include <array>

#ifndef TINTORA_CONTENT_DOMESTIC
#error "TINTORA_CONTENT_DOMESTIC must be set by the build"
#endif
#ifndef TINTORA_CONTENT_OVERSEAS
#error "TINTORA_CONTENT_OVERSEAS must be set by the build"
#endif
#ifndef TINTORA_CONTENT_TEST
#error "TINTORA_CONTENT_TEST must be set by the build"
#endif

namespace Tintora1 {

namespace {

// The defaults come from the build macros and do not pass through normaliseBase, so each macro
// must already end in "/"; otherwise a path such as "Testing/" would be glued onto the last part
// of the base.
struct Bases {
    std::string domestic = TINTORA_CONTENT_DOMESTIC;
    std::string overseas = TINTORA_CONTENT_OVERSEAS;
    std::string test = TINTORA_CONTENT_TEST;
};

Bases& bases() {
    // Created on first use, so a static initialiser in another source file can already ask for a
    // base. References returned by DomesticBase and its siblings point into this one object and
    // see later changes.
    static Bases current;
    return current;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The base in its stored form (ending in "/"), or false when it is no usable address.
bool normaliseBase(std::string_view url, std::string& out) {
    constexpr std::array<std::string_view, 3> schemes = {"https://", "http://", "file:///"};
    bool known = false;
    for (std::string_view scheme : schemes) {
        if (startsWith(url, scheme) && url.size() > scheme.size()) {
            known = true;
        }
    }
    if (!known) {
        plat::logError("content base \"" + std::string(url) +
                       "\" refused: it must be an https://, http:// or file:/// address");
        return false;
    }
    for (char c : url) {
        // The cast keeps bytes above 127 positive where char is signed, so UTF-8 letters pass
        // instead of comparing below the space. A "?" or "#" would make the path appended later
        // part of a query or fragment.
        if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#') {
            plat::logError("content base \"" + std::string(url) +
                           "\" refused: no spaces, control characters, queries or fragments");
            return false;
        }
    }
    out = std::string(url);
    if (out.back() != '/') {
        out += '/';
    }
    return true;
}

bool isDotName(std::string_view name) {
    return name == "." || name == "..";
}

bool hasSeparator(std::string_view name) {
    return name.find_first_of("/\\") != std::string_view::npos;
}

// One pass over the template, so that text put in for {0} is never read as a placeholder.
std::string substitute(std::string_view text, std::string_view zero, std::string_view one) {
    std::string out;
    out.reserve(text.size() + zero.size() + one.size());
    for (size_t i = 0; i < text.size();) {
        // compare stops at the end of the text, so a trailing "{" or "{0" is simply copied. With
        // the names "{1}" and "cat", "Album/{0}/Json/{1}" gives "Album/{1}/Json/cat"; two
        // replacement passes would give "Album/cat/Json/cat".
        if (text.compare(i, 3, "{0}") == 0) {
            out += zero;
            i += 3;
        } else if (text.compare(i, 3, "{1}") == 0) {
            out += one;
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Whether a name may be put into a template taken literally (file path or resource path).
bool literalNameAllowed(std::string_view what, std::string_view templ, std::string_view name) {
    // An empty name passes, which the fill methods need because callers may leave textureInfoName
    // out for templates without {1}.
    if (isDotName(name) || hasSeparator(name)) {
        plat::logError(std::string(what) + ": name \"" + std::string(name) + "\" refused for " +
                       std::string(templ) + " (no \"/\", \"\\\", \".\" or \"..\" in names)");
        return false;
    }
    return true;
}

} // namespace

const std::string& ObjectsFullName::DomesticBase() {
    return bases().domestic;
}
const std::string& ObjectsFullName::OverseasBase() {
    return bases().overseas;
}
const std::string& ObjectsFullName::TestBase() {
    return bases().test;
}

bool ObjectsFullName::SetContentBase(std::string_view baseUrl) {
    return SetContentBases(baseUrl, baseUrl, baseUrl);
}

bool ObjectsFullName::SetContentBases(std::string_view domestic, std::string_view overseas,
                                      std::string_view test) {
    // Filled completely before the shared record is touched, so a bad third address leaves all
    // three bases as they were. It also lets a caller pass a current base, as in
    // SetContentBase(TestBase()), since the views are copied before the assignment.
    Bases next;
    if (!normaliseBase(domestic, next.domestic) || !normaliseBase(overseas, next.overseas) ||
        !normaliseBase(test, next.test)) {
        return false;
    }
    bases() = std::move(next);
    return true;
}

void ObjectsFullName::ResetContentBases() {
    bases() = Bases{};
}

std::string ObjectsFullName::serverAlbumFolder() {
    return DomesticBase() + "Quorvane/";
}
std::string ObjectsFullName::serverClearCacheDate() {
    return DomesticBase() + "ClearCacheDate.txt";
}
std::string ObjectsFullName::newServerAlbumFolder() {
    return TestBase() + "Testing/";
}
std::string ObjectsFullName::formatPath_AdsState() {
    return TestBase() + "Testing/configads.json";
}
std::string ObjectsFullName::newServerAlbumConfig() {
    return TestBase() + "Testing/album_config.json";
}
std::string ObjectsFullName::formatPath_NewServerImagesJson() {
    return TestBase() + "Testing/{0}/images.json";
}
std::string ObjectsFullName::formatPath_NewServerTextureInfoJson() {
    return TestBase() + "Testing/{0}/Json/{1}.zip";
}
std::string ObjectsFullName::formatPath_NewServerTextureInfoLineDraft() {
    return TestBase() + "Testing/{0}/LineDraft/{1}.png";
}
std::string ObjectsFullName::formatPath_NewServerTextureInfoRecolorPng() {
    return TestBase() + "Testing/{0}/Recolor/{1}.png";
}
std::string ObjectsFullName::formatPath_ServerTextureInfoSVG() {
    return DomesticBase() + "Quorvane/TextureInfoFolder_v4/{0}/SVG/{1}.zip";
}
std::string ObjectsFullName::formatPath_ServerTextureInfoRecolorPng() {
    return DomesticBase() + "Quorvane/TextureInfoFolder_v4/{0}/Recolor/{1}.png";
}
std::string ObjectsFullName::haiwai_serverAlbumFolder() {
    return OverseasBase();
}
std::string ObjectsFullName::haiwai_serverClearCacheDate() {
    return OverseasBase() + "ClearCacheDate.txt";
}
std::string ObjectsFullName::haiwai_serverAlbumConfig() {
    return OverseasBase() + "album_config.json";
}
std::string ObjectsFullName::haiwai_formatPath_ServerImagesJson() {
    return OverseasBase() + "TextureInfoFolder_v4/{0}/images.json";
}
std::string ObjectsFullName::haiwai_formatPath_ServerTextureInfoJson() {
    return OverseasBase() + "TextureInfoFolder_v4/{0}/Json/{1}.zip";
}
std::string ObjectsFullName::haiwai_formatPath_ServerTextureInfoSVG() {
    // Forwards to the domestic entry, so both kinds of build read the same SVG archives, and a
    // change to that path or to the domestic base moves both.
    return formatPath_ServerTextureInfoSVG();
}
std::string ObjectsFullName::haiwai_formatPath_ServerTextureInfoRecolorPng() {
    return formatPath_ServerTextureInfoRecolorPng();
}
std::string ObjectsFullName::haiwai_formatPath_ServerTextureInfoLineDraft() {
    return OverseasBase() + "TextureInfoFolder_v4/{0}/LineDraft/{1}.png";
}

std::string ObjectsFullName::PercentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, because a negative char would index before the start of hex. "/" is 0x2F,
        // whose halves 2 and 15 give "%2F"; a two-byte UTF-8 letter such as "é" gives "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

std::string ObjectsFullName::FillUrl(std::string_view urlTemplate, std::string_view albumFolderName,
                                     std::string_view textureInfoName) {
    if (startsWith(urlTemplate, "file://")) {
        // The fetcher reads file addresses as raw paths, so names go in as they are.
        if (!literalNameAllowed("FillUrl", urlTemplate, albumFolderName) ||
            !literalNameAllowed("FillUrl", urlTemplate, textureInfoName)) {
            return {};
        }
        return substitute(urlTemplate, albumFolderName, textureInfoName);
    }
    for (std::string_view name : {albumFolderName, textureInfoName}) {
        // Dots are left alone by PercentEncode, so ".." would survive it, and resolving
        // "Testing/../images.json" would climb out of the folder. Separators need no check on this
        // branch, since encoding turns them into ordinary name text.
        if (isDotName(name)) {
            plat::logError("FillUrl: name \"" + std::string(name) + "\" refused for " +
                           std::string(urlTemplate));
            return {};
        }
    }
    return substitute(urlTemplate, PercentEncode(albumFolderName), PercentEncode(textureInfoName));
}

std::string ObjectsFullName::FillResourcePath(std::string_view pathTemplate, std::string_view albumFolderName,
                                              std::string_view textureInfoName) {
    if (!literalNameAllowed("FillResourcePath", pathTemplate, albumFolderName) ||
        !literalNameAllowed("FillResourcePath", pathTemplate, textureInfoName)) {
        return {};
    }
    return substitute(pathTemplate, albumFolderName, textureInfoName);
}

std::string ObjectsFullName::FillPath(std::string_view pathTemplate, std::string_view dataDirectory,
                                      std::string_view fileName) {
    // No name check here: a data directory has to keep its separators. "{0}/Historical/Json/{1}"
    // with "/data" and "a.json" gives "/data/Historical/Json/a.json".
    return substitute(pathTemplate, dataDirectory, fileName);
}

} // namespace Tintora1
