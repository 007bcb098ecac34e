// templates.h — built-in object templates ("prefabs"), the component registry and the
// helpers components use to read template properties and to remap cloned references.
//
// A template is a JSON document under the resource root (e.g.
// "UIPanelPrefabs/GamePanel.json", loaded as "UIPanelPrefabs/GamePanel") describing one
// object tree. Each object node:
//   {
//     "name": "Panel",                 // required, a string
//     "active": true,                  // optional, default true
//     "rect": {                        // optional; every key optional, defaults shown
//       "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
//       "anchoredPosition": [0, 0], "sizeDelta": [100, 100], "z": 0,
//       "localScale": [1, 1], "rotation": 0            // degrees, counter-clockwise
//     },
//     "components": [ { "type": "Image", "enabled": true, ...properties... } ],
//     "children": [ ...object nodes... ]
//   }
// A component's object is handed whole to its readProperties (after the whole tree is
// built, so references can resolve). A reference to another object of the same template
// is a string starting with '@' followed by a child path from the template root:
// "@Viewport/Content"; "@" alone names the root. A component reference names the object;
// the reading component asks for the type it needs (TemplateContext::component<T>).
// Any error (malformed JSON, missing name, unknown component type, a reference that names
// nothing, a property error) logs one error line naming the resource and the problem;
// the partial tree is deleted at once (no hooks ran on it) and nothing is returned.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace plat {

class GameObject;

// Maps type names to component classes (process-wide). Register before loading templates.
class ComponentRegistry {
public:
    // Registers T under a name; T must be default-constructible. Copy-constructible types
    // also become cloneable by Engine::instantiate.
    template <class T> static void add(const std::string& name) {
        static_assert(std::is_base_of_v<Component, T>);
        Entry e;
        e.create = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (std::is_copy_constructible_v<T>)
            e.clone = [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); };
        addEntry(name, std::type_index(typeid(T)), std::move(e));
    }
    // A new component of the registered type, nullptr for an unknown name.
    static std::unique_ptr<Component> create(std::string_view name);
    // Copy of a component through its registered type, nullptr when not registered/copyable.
    static Component* clone(const Component& component);
    // The registered name of a component's type, or its C++ type name.
    static std::string typeName(const Component& component);
    static bool has(std::string_view name);

private:
    struct Entry {
        std::function<std::unique_ptr<Component>()> create;
        std::function<Component*(const Component&)> clone;
    };
    static void addEntry(const std::string& name, std::type_index type, Entry entry);
};

// Given to readProperties: resolves references inside the template being built and
// collects errors.
class TemplateContext {
public:
    TemplateContext(std::string resource, GameObject& root) : resource_(std::move(resource)), root_(&root) {}

    // The object a reference value ("@a/b") names; nullptr and an error when it is
    // not a reference or names nothing.
    GameObject* object(const nlohmann::json& value);
    // The component of type T on the referenced object; nullptr and an error if missing.
    template <class T> T* component(const nlohmann::json& value) {
        GameObject* o = object(value);
        if (!o)
            return nullptr;
        T* t = o->getComponent<T>();
        if (!t)
            error("reference " + describe(value) + " has no component of the wanted type");
        return t;
    }
    // Records a problem; the template then fails as a whole.
    void error(std::string message);

    bool failed() const { return !firstError_.empty(); }
    const std::string& firstError() const { return firstError_; }
    const std::string& resource() const { return resource_; }
    GameObject& root() const { return *root_; }

private:
    static std::string describe(const nlohmann::json& value);

    std::string resource_;
    GameObject* root_;
    std::string firstError_;
};

// Given to remapReferences after a tree is cloned: source objects -> their clones.
class ReferenceMap {
public:
    // The clone of a source object (GameObject or Component), or nullptr when the object
    // is not part of the cloned tree.
    Object* cloneOf(const Object* source) const;
    // Points a Ref at the clone when its target was cloned; leaves outside targets alone.
    template <class T> void remap(Ref<T>& ref) const {
        if (T* t = ref.get())
            if (Object* c = cloneOf(t))
                ref = Ref<T>(static_cast<T*>(c));
    }
    template <class T> void remap(T*& pointer) const {
        if (pointer)
            if (Object* c = cloneOf(pointer))
                pointer = static_cast<T*>(c);
    }
    void add(const Object* source, Object* clone) { map_[source] = clone; }

private:
    std::unordered_map<const Object*, Object*> map_;
};

// Reads [x, y] into v; false (value unchanged) when it is not an array of two numbers.
bool readVec2(const nlohmann::json& value, Vec2f& v);
// Reads "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] (0..1 floats, a optional); false when invalid.
bool readColor(const nlohmann::json& value, ColorF& color);

} // namespace plat
