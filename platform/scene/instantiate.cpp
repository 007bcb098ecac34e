// Building object trees: cloning an object and building a template.
//
// Both build the whole tree detached from the scene (no hooks run, nothing is listed
// for updates), finish it (remap references or read properties) and only then attach
// it, so a failure deletes a tree no one has seen. The template format is described in
// templates.h.
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/scene/engine_impl.h"
#include "platform/scene/templates.h"

namespace plat {
namespace {

using nlohmann::json;

// Creates object trees in two passes, from an existing object or from template JSON. CloneJob
// copies objects and components depth-first and records each original with its copy;
// Engine::instantiate then has the copied components remap their references through that map.
// TemplateBuild creates objects and components from JSON nodes and sets the components' properties
// aside, for instantiateTemplate to read once the tree is complete. In both, a failed build comes
// back as a null pointer with the reason in error, and the unique_ptrs along the recursion delete
// what was built.
struct CloneJob {
    Engine& engine;
    ReferenceMap map;
    std::vector<Component*> components;
    std::string error;

    // Returns the copy with its whole subtree, owned by the caller, or null at the first component
    // that cannot be copied. parent is just the link upwards; the calling level takes ownership
    // through addDetachedChild.
    std::unique_ptr<GameObject> clone(const GameObject& src, GameObject* parent) {
        auto o = std::make_unique<GameObject>(engine, src.name());
        map.add(&src, o.get());
        EngineImpl::setActiveFlag(*o, src.activeSelf());
        EngineImpl::setDetachedParent(*o, parent);
        o->transform().copyLayoutFrom(src.transform());
        for (auto& c : src.components()) {
            Component* copy = c->clone();
            if (!copy) {
                error = "component " + ComponentRegistry::typeName(*c) + " on '" + src.path() +
                        "' cannot be copied (register it with ComponentRegistry::add)";
                return nullptr;
            }
            EngineImpl::addDetachedComponent(*o, std::unique_ptr<Component>(copy));
            map.add(c.get(), copy);
            components.push_back(copy);
        }
        for (size_t i = 0; i < src.childCount(); ++i) {
            auto child = clone(*src.child(i), o.get());
            if (!child)
                return nullptr;
            EngineImpl::addDetachedChild(*o, std::move(child));
        }
        return o;
    }
};

struct TemplateBuild {
    Engine& engine;
    const std::string& resource;
    std::vector<std::pair<Component*, const json*>> properties;
    std::string error;

    // Keeps the first message and returns false so that callers can return the call itself. With
    // where "Panel/Title" the message starts with "object 'Panel/Title': ", and an empty where
    // adds no prefix.
    bool fail(const std::string& where, const std::string& what) {
        if (error.empty())
            error = (where.empty() ? std::string() : "object '" + where + "': ") + what;
        return false;
    }

    bool readRect(const json& r, RectTransform& t, const std::string& where) {
        if (!r.is_object())
            return fail(where, "\"rect\" must be an object");
        Vec2f v;
        // A missing key counts as success and leaves the transform's value alone; a present but
        // malformed one fails.
        auto vec = [&](const char* key, auto set) {
            auto it = r.find(key);
            if (it == r.end())
                return true;
            if (!readVec2(*it, v))
                return fail(where, std::string("rect \"") + key + "\" must be [x, y]");
            set(v);
            return true;
        };
        auto num = [&](const char* key, auto set) {
            auto it = r.find(key);
            if (it == r.end())
                return true;
            if (!it->is_number())
                return fail(where, std::string("rect \"") + key + "\" must be a number");
            set(it->get<float>());
            return true;
        };
        // The chain stops at the first bad key. Setters that already ran are not undone, as the
        // failed build discards the whole object.
        return vec("anchorMin", [&](Vec2f x) { t.setAnchorMin(x); }) &&
               vec("anchorMax", [&](Vec2f x) { t.setAnchorMax(x); }) &&
               vec("pivot", [&](Vec2f x) { t.setPivot(x); }) &&
               vec("anchoredPosition", [&](Vec2f x) { t.setAnchoredPosition(x); }) &&
               vec("sizeDelta", [&](Vec2f x) { t.setSizeDelta(x); }) &&
               vec("localScale", [&](Vec2f x) { t.setLocalScale(x); }) &&
               num("z", [&](float x) { t.setLocalZ(x); }) &&
               num("rotation", [&](float x) { t.setLocalRotation(x); });
    }

    std::unique_ptr<GameObject> build(const json& node, GameObject* parent, const std::string& parentPath) {
        if (!node.is_object()) {
            fail(parentPath, "an object node must be a JSON object");
            return nullptr;
        }
        auto name = node.find("name");
        if (name == node.end() || !name->is_string()) {
            fail(parentPath, "an object node needs a \"name\" string");
            return nullptr;
        }
        // Extends the path used in error messages: "Title" below "Panel" becomes "Panel/Title",
        // while the root is just its name.
        std::string where =
            parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
        auto o = std::make_unique<GameObject>(engine, name->get<std::string>());
        EngineImpl::setDetachedParent(*o, parent);
        if (auto a = node.find("active"); a != node.end()) {
            if (!a->is_boolean()) {
                fail(where, "\"active\" must be true or false");
                return nullptr;
            }
            EngineImpl::setActiveFlag(*o, a->get<bool>());
        }
        if (auto r = node.find("rect"); r != node.end() && !readRect(*r, o->transform(), where))
            return nullptr;
        if (auto cs = node.find("components"); cs != node.end()) {
            if (!cs->is_array()) {
                fail(where, "\"components\" must be an array");
                return nullptr;
            }
            for (const json& c : *cs) {
                auto type = c.is_object() ? c.find("type") : c.end();
                if (!c.is_object() || type == c.end() || !type->is_string()) {
                    fail(where, "a component needs a \"type\" string");
                    return nullptr;
                }
                auto comp = ComponentRegistry::create(type->get<std::string>());
                if (!comp) {
                    fail(where, "unknown component type '" + type->get<std::string>() + "'");
                    return nullptr;
                }
                // Must come before the move below empties comp. The second pointer leads into the
                // JSON document, which has to outlive the property pass.
                properties.emplace_back(comp.get(), &c);
                EngineImpl::addDetachedComponent(*o, std::move(comp));
            }
        }
        if (auto ch = node.find("children"); ch != node.end()) {
            if (!ch->is_array()) {
                fail(where, "\"children\" must be an array");
                return nullptr;
            }
            for (const json& c : *ch) {
                auto child = build(c, o.get(), where);
                if (!child)
                    return nullptr;
                EngineImpl::addDetachedChild(*o, std::move(child));
            }
        }
        return o;
    }
};

} // namespace

GameObject* Engine::instantiate(const GameObject& original, GameObject* parent) {
    if (&original.engine() != this || (parent && &parent->engine() != this)) {
        logError("instantiate: '" + original.name() + "' or its new parent belongs to another engine");
        return nullptr;
    }
    CloneJob job{*this, {}, {}, {}};
    // Cloned without a parent even if one was given; attach places the root under it at the end.
    auto root = job.clone(original, nullptr);
    if (!root) {
        logError("instantiate '" + original.path() + "': " + job.error);
        return nullptr;
    }
    // Only the root gets the suffix, so names below it match the original's. Cloning "Row(Clone)"
    // gives "Row(Clone)(Clone)".
    root->setName(original.name() + "(Clone)");
    // Waits for the full map, since a component may refer to an object or component copied after
    // it.
    for (Component* c : job.components)
        c->remapReferences(job.map);
    GameObject* result = root.get();
    impl_->attach(std::move(root), parent);
    return result;
}

GameObject* Engine::instantiateTemplate(std::string_view resourcePath, GameObject* parent) {
    std::string path(resourcePath);
    if (parent && &parent->engine() != this) {
        logError("template '" + path + "': the parent belongs to another engine");
        return nullptr;
    }
    // Holding a share keeps the document alive for the pointers in build.properties, even if the
    // cache is cleared during this call.
    std::shared_ptr<const json> doc;
    if (auto it = impl_->templateCache.find(path); it != impl_->templateCache.end()) {
        doc = it->second;
    } else {
        auto text = Resources::loadText(path);
        if (!text) {
            logError("template '" + path + "': resource not found under '" + Resources::root() + "'");
            return nullptr;
        }
        // With exceptions turned off, bad syntax yields a discarded value instead of a throw.
        json parsed = json::parse(*text, nullptr, false);
        if (parsed.is_discarded()) {
            logError("template '" + path + "': malformed JSON");
            return nullptr;
        }
        doc = std::make_shared<const json>(std::move(parsed));
        // Cached before it is built, so a well-formed template that fails below is not parsed
        // again next time, whereas a missing or malformed one is looked up afresh.
        impl_->templateCache.emplace(path, doc);
    }

    TemplateBuild build{*this, path, {}, {}};
    auto root = build.build(*doc, nullptr, "");
    if (!root) {
        logError("template '" + path + "': " + build.error);
        return nullptr;
    }
    TemplateContext ctx(path, *root);
    // Starts once the whole tree exists, so ctx works on a finished root. The list runs
    // depth-first, with an object's components before those of its children.
    for (auto& [component, props] : build.properties) {
        // JSON accessors throw on a wrong type, such as a string for "raycastTarget"; that becomes
        // a template error naming the component and its object.
        try {
            component->readProperties(*props, ctx);
        } catch (const std::exception& ex) {
            ctx.error(ComponentRegistry::typeName(*component) + " on '" + component->gameObject().path() +
                      "': " + ex.what());
        }
        if (ctx.failed())
            break;
    }
    if (ctx.failed()) {
        logError("template '" + path + "': " + ctx.firstError());
        return nullptr; // root (and everything built) is deleted here, before any hook ran
    }
    GameObject* result = root.get();
    impl_->attach(std::move(root), parent);
    return result;
}

// Makes later calls load and parse again, which is needed for a changed resource to be picked up.
// A build in progress keeps its own share of the document.
void Engine::clearTemplateCache() {
    impl_->templateCache.clear();
}

} // namespace plat
