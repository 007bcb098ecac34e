/*
 * Translates window types, layers and closing modes to their names and back through three constant
 * tables, one per enumeration. Both directions read the same table, so a name that was written out
 * can be parsed again.
 */
#include "app/UILayerTypes.h"

#include <array>
#include <utility>

namespace {

// A value without a row, such as one cast from an integer, gives an empty string; UIBase uses that
// to tell whether a number is a real enumerator.
template <class E, size_t N>
std::string nameOf(const std::array<std::pair<E, const char*>, N>& names, E value) {
    for (const auto& [e, name] : names)
        if (e == value)
            return name;
    return {};
}

// The match is exact and case-sensitive: "Pop" is found, "pop" gives nullopt.
template <class E, size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char*>, N>& names, std::string_view name) {
    for (const auto& [e, n] : names)
        if (name == n)
            return e;
    return std::nullopt;
}

// A new enumerator needs a row in its table and a larger size. A size above the number of rows
// would leave entries whose name is a null pointer.
constexpr std::array<std::pair<EUITYPE, const char*>, 1> uiTypes{{{EUITYPE::UITest, "UITest"}}};
constexpr std::array<std::pair<EUILEVELTYPE, const char*>, 5> levelTypes{{{EUILEVELTYPE::Hide, "Hide"},
                                                                          {EUILEVELTYPE::Main, "Main"},
                                                                          {EUILEVELTYPE::Middle, "Middle"},
                                                                          {EUILEVELTYPE::Pop, "Pop"},
                                                                          {EUILEVELTYPE::Tip, "Tip"}}};
constexpr std::array<std::pair<EUIOUTTYPE, const char*>, 2> outTypes{
    {{EUIOUTTYPE::Destroy, "Destroy"}, {EUIOUTTYPE::Hide, "Hide"}}};

} // namespace

std::string UITypeName(EUITYPE type) {
    return nameOf(uiTypes, type);
}
std::string UILevelTypeName(EUILEVELTYPE level) {
    return nameOf(levelTypes, level);
}
std::string UIOutTypeName(EUIOUTTYPE out) {
    return nameOf(outTypes, out);
}

std::optional<EUITYPE> ParseUIType(std::string_view name) {
    return valueOf(uiTypes, name);
}
std::optional<EUILEVELTYPE> ParseUILevelType(std::string_view name) {
    return valueOf(levelTypes, name);
}
std::optional<EUIOUTTYPE> ParseUIOutType(std::string_view name) {
    return valueOf(outTypes, name);
}

// UITest gives "Prefabs/UI/UITest"; a value without a name gives just the folder part.
std::string UITemplatePath(EUITYPE type) {
    return "Prefabs/UI/" + UITypeName(type);
}
