/*
 * Supplies the default lifecycle of a window and reads its settings from the template. The hooks
 * only maintain the input flag. When a property is absent or its value is refused, the field keeps
 * the value it had; a refused value is also reported through the context.
 */
#include "app/UIBase.h"

#include <nlohmann/json.hpp>

namespace {

// Reads an enumerator given by name (or by its number); reports anything else.
template <class E>
void readEnum(const nlohmann::json& p, const char* key, E& field, std::optional<E> (*parse)(std::string_view),
              std::string (*name)(E), plat::TemplateContext& ctx) {
    if (!p.contains(key))
        return;
    const nlohmann::json& v = p[key];
    if (v.is_string()) {
        if (auto e = parse(v.get<std::string>())) {
            field = *e;
            return;
        }
    } else if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 100) {
        // The range test comes before the cast, since 4294967297 cut down to 32 bits would pass as
        // 1. The name lookup then refuses numbers in range that match no enumerator, such as 7.
        const E e = static_cast<E>(v.get<int32_t>());
        if (!name(e).empty()) {
            field = e;
            return;
        }
    }
    ctx.error(std::string("UIBase: ") + key + " has no such value: " + v.dump());
}

} // namespace

void UIBase::OnEnter() {}

void UIBase::OnResume() {
    _handleAble = true;
}

void UIBase::OnPause() {
    _handleAble = false;
}

void UIBase::OnExit() {
    _handleAble = false;
}

void UIBase::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    plat::Behaviour::readProperties(p, ctx);
    readEnum(p, "UIType", UIType, &ParseUIType, &UITypeName, ctx);
    readEnum(p, "UILevelType", UILevelType, &ParseUILevelType, &UILevelTypeName, ctx);
    readEnum(p, "UIOutType", UIOutType, &ParseUIOutType, &UIOutTypeName, ctx);
    if (p.contains("SiblingIndex")) {
        const nlohmann::json& v = p["SiblingIndex"];
        // Compared as 64 bits, so a number too large for int is refused and not wrapped.
        if (v.is_number_integer() && v.get<int64_t>() >= 1 && v.get<int64_t>() <= 100000)
            SiblingIndex = v.get<int>();
        else
            ctx.error("UIBase: SiblingIndex must be an integer of at least 1, not " + v.dump());
    }
}
