// UILayerTypes.h — the names the layered UI manager uses for windows, layers and closing.
//
// Windows are loaded by type from "Prefabs/UI/<type name>", drawn in one of five layers
// (bottom to top: Hide, Main, Middle, Pop, Tip) and either destroyed or parked under the
// hide layer when they close.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A window type; its name is the file name of its template under "Prefabs/UI/".
enum class EUITYPE : int32_t {
    UITest = 0,
};

// The layer a window is drawn in, bottom to top.
enum class EUILEVELTYPE : int32_t {
    Hide = 0,
    Main = 1,
    Middle = 2,
    Pop = 3,
    Tip = 4,
};

// What closing a window does.
enum class EUIOUTTYPE : int32_t {
    Destroy = 0, // the window is destroyed and loaded again on the next open
    Hide = 1,    // the window is parked under the hide layer and reused
};

// Enumerator names ("UITest", "Pop", "Hide"); empty for a value outside the enumeration.
std::string UITypeName(EUITYPE type);
std::string UILevelTypeName(EUILEVELTYPE level);
std::string UIOutTypeName(EUIOUTTYPE out);

// The enumerator of a name; none for a name the enumeration does not have.
std::optional<EUITYPE> ParseUIType(std::string_view name);
std::optional<EUILEVELTYPE> ParseUILevelType(std::string_view name);
std::optional<EUIOUTTYPE> ParseUIOutType(std::string_view name);

// The resource path of a window type's template: "Prefabs/UI/" + its name.
std::string UITemplatePath(EUITYPE type);
