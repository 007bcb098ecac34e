// The component registry and the template property helpers.
#include "platform/scene/templates.h"

#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace plat {
namespace {

struct Registry {
    // The transparent comparator lets find() take a string_view without building a string.
    std::map<std::string, std::function<std::unique_ptr<Component>()>, std::less<>> byName;
    // Keyed by a component's exact type, unlike creation, which goes by name.
    std::unordered_map<std::type_index, std::function<Component*(const Component&)>> cloners;
    std::unordered_map<std::type_index, std::string> names;
};

Registry& registry() {
    // Built on first use, so registrations made during static initialisation work in any order.
    static Registry r;
    return r;
}

} // namespace

// Registering a name again replaces its creator. One type may have several names: added as "A" and
// then "B", it can be created by either, but typeName() reports "A".
void ComponentRegistry::addEntry(const std::string& name, std::type_index type, Entry entry) {
    Registry& r = registry();
    r.byName[name] = std::move(entry.create);
    // Types that cannot be copied arrive with an empty function. Storing none makes clone() return
    // nullptr instead of calling an empty function, which would throw.
    if (entry.clone)
        r.cloners[type] = std::move(entry.clone);
    r.names.emplace(type, name); // the first name given to a type is the one reported
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view name) {
    Registry& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second();
}

Component* ComponentRegistry::clone(const Component& component) {
    Registry& r = registry();
    // typeid gives the object's dynamic type and the match is exact: an unregistered subclass of a
    // registered type is not found, so it is never sliced into a copy of its base.
    auto it = r.cloners.find(std::type_index(typeid(component)));
    return it == r.cloners.end() ? nullptr : it->second(component);
}

std::string ComponentRegistry::typeName(const Component& component) {
    Registry& r = registry();
    auto it = r.names.find(std::type_index(typeid(component)));
    return it == r.names.end() ? std::string(typeid(component).name()) : it->second;
}

bool ComponentRegistry::has(std::string_view name) {
    Registry& r = registry();
    return r.byName.find(name) != r.byName.end();
}

std::string TemplateContext::describe(const nlohmann::json& value) {
    return value.is_string() ? "\"" + value.get<std::string>() + "\"" : value.dump();
}

GameObject* TemplateContext::object(const nlohmann::json& value) {
    // The emptiness test must come before the look at the first character. "@Viewport/Content"
    // becomes the path "Viewport/Content", and "@" alone becomes an empty path.
    if (!value.is_string() || value.get_ref<const std::string&>().empty() ||
        value.get_ref<const std::string&>()[0] != '@') {
        error("reference " + describe(value) + " is not an \"@child/path\" string");
        return nullptr;
    }
    std::string_view path = value.get_ref<const std::string&>();
    path.remove_prefix(1);
    GameObject* o = root_->findChild(path);
    if (!o)
        error("reference " + describe(value) + " names no object of the template");
    return o;
}

void TemplateContext::error(std::string message) {
    // Later problems are often results of the first, so only that one is kept. failed() tests this
    // string for emptiness, so a message must not be empty to count.
    if (firstError_.empty())
        firstError_ = std::move(message);
}

Object* ReferenceMap::cloneOf(const Object* source) const {
    auto it = map_.find(source);
    return it == map_.end() ? nullptr : it->second;
}

bool readVec2(const nlohmann::json& value, Vec2f& v) {
    // Both elements are checked before v is written, so a failed read leaves the caller's default
    // in place.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return false;
    v = {value[0].get<float>(), value[1].get<float>()};
    return true;
}

bool readColor(const nlohmann::json& value, ColorF& color) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        // Alpha starts at 255, so the six-digit form is opaque.
        unsigned bytes[4] = {0, 0, 0, 255};
        // Each pass reads the two digits after position i. In "#FF8000", i = 2 reads '8' and '0',
        // giving 8 * 16 + 0 = 128 for green. Nine characters add a fourth pass, for alpha.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            unsigned byte = 0;
            for (size_t k = 1 + i; k < 3 + i; ++k) {
                char ch = s[k];
                int d = ch >= '0' && ch <= '9'   ? ch - '0'
                        : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                 : -1;
                if (d < 0)
                    return false;
                byte = byte * 16 + static_cast<unsigned>(d);
            }
            bytes[i / 2] = byte;
        }
        color = toColorF(Color32{static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]),
                                 static_cast<uint8_t>(bytes[2]), static_cast<uint8_t>(bytes[3])});
        return true;
    }
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        // Three numbers leave alpha at 1. Values are not clamped to 0..1, and color is assigned
        // only after all the elements have passed.
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_number())
                return false;
            c[i] = value[i].get<float>();
        }
        color = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

} // namespace plat
