// EventCenter.h — the app-wide, typed publish–subscribe table.
//
// Each EventDefine code has one callback signature: the first listener fixes it, every
// later listener and every broadcast of that code must use it. A mismatch is a
// programming error and raises EventCenterError with a fixed text; nothing here logs.
// Broadcasts call the listeners synchronously, in the order they were added (a callback
// added twice is called twice), on the caller's thread. Main thread only.
//
//   EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<>(this, &SelectionPanel::UpdateAudion));
//   EventCenter::Broadcast(EventDefine::ScrollViewRoll, 2, std::string("精选"));
//
// Broadcast argument types are taken as given after decay, with text literals read as
// std::string, so Broadcast(code, 2, "精选") matches CallBack<int, std::string>.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/CallBack.h"
#include "app/EventDefine.h"

// Raised on a listener or broadcast whose signature does not match its event code.
class EventCenterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EventCenter {
public:
    template <class... Args> static void AddListener(EventDefine eventType, CallBack<Args...> callBack) {
        ListenerList<Args...>& list = OnListenerAdding<Args...>(eventType);
        list.callbacks.push_back(std::move(callBack));
    }

    template <class... Args>
    static void RemoveListener(EventDefine eventType, const CallBack<Args...>& callBack) {
        ListenerList<Args...>& list = OnListenerRemoving<Args...>(eventType);
        auto& v = list.callbacks;
        for (auto it = v.rbegin(); it != v.rend(); ++it) {
            if (*it == callBack) {
                v.erase(std::next(it).base());
                break;
            }
        }
        if (v.empty())
            Table().erase(eventType);
    }

    template <class... Args> static void Broadcast(EventDefine eventType, Args&&... args) {
        BroadcastAs<Normalized<Args>...>(eventType, std::forward<Args>(args)...);
    }

    // Whether a code has listeners, and how many (for diagnostics and tests).
    static bool HasEntry(EventDefine eventType);
    static size_t ListenerCount(EventDefine eventType);
    // Drops every listener of every code (for tests and the end of a run).
    static void Clear();

private:
    struct ListenerListBase {
        virtual ~ListenerListBase() = default;
        virtual size_t size() const = 0;
        std::type_index signature = typeid(void);
        std::string signatureName;
    };
    template <class... Args> struct ListenerList final : ListenerListBase {
        ListenerList() {
            signature = typeid(CallBack<Args...>);
            signatureName = CallBackSignatureName<Args...>();
        }
        size_t size() const override { return callbacks.size(); }
        std::vector<CallBack<Args...>> callbacks;
    };
    using TableType = std::map<EventDefine, std::unique_ptr<ListenerListBase>>;
    static TableType& Table();

    template <class T>
    using Normalized = std::conditional_t<std::is_same_v<std::decay_t<T>, const char*> ||
                                              std::is_same_v<std::decay_t<T>, char*>,
                                          std::string, std::decay_t<T>>;

    [[noreturn]] static void ThrowAddMismatch(EventDefine eventType, const std::string& current,
                                              const std::string& added);
    [[noreturn]] static void ThrowRemoveNoCode(EventDefine eventType);
    [[noreturn]] static void ThrowRemoveEmpty(EventDefine eventType);
    [[noreturn]] static void ThrowRemoveMismatch(EventDefine eventType, const std::string& current,
                                                 const std::string& removed);
    [[noreturn]] static void ThrowBroadcastMismatch(EventDefine eventType);

    template <class... Args> static ListenerList<Args...>& OnListenerAdding(EventDefine eventType) {
        auto& slot = Table()[eventType];
        if (slot && slot->size() > 0 && slot->signature != typeid(CallBack<Args...>))
            ThrowAddMismatch(eventType, slot->signatureName, CallBackSignatureName<Args...>());
        if (!slot || slot->signature != typeid(CallBack<Args...>))
            slot = std::make_unique<ListenerList<Args...>>();
        return static_cast<ListenerList<Args...>&>(*slot);
    }

    template <class... Args> static ListenerList<Args...>& OnListenerRemoving(EventDefine eventType) {
        auto it = Table().find(eventType);
        if (it == Table().end())
            ThrowRemoveNoCode(eventType);
        if (!it->second || it->second->size() == 0)
            ThrowRemoveEmpty(eventType);
        if (it->second->signature != typeid(CallBack<Args...>))
            ThrowRemoveMismatch(eventType, it->second->signatureName, CallBackSignatureName<Args...>());
        return static_cast<ListenerList<Args...>&>(*it->second);
    }

    template <class... Args, class... Given>
    static void BroadcastAs(EventDefine eventType, Given&&... given) {
        auto it = Table().find(eventType);
        if (it == Table().end())
            return;
        if (!it->second || it->second->size() == 0 || it->second->signature != typeid(CallBack<Args...>))
            ThrowBroadcastMismatch(eventType);
        // A listener may add or remove listeners while it runs; the ones registered when
        // the broadcast began are the ones called.
        const std::vector<CallBack<Args...>> callbacks =
            static_cast<ListenerList<Args...>&>(*it->second).callbacks;
        for (const auto& callBack : callbacks)
            callBack(Args(given)...);
    }
};
