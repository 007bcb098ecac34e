// CallBack.h — the app's callback family: CallBack<> with no arguments up to five.
//
// A callback is a target plus an operation on it. Two callbacks are equal when both the
// target and the operation are equal, so a listener registered as (this, &T::Method) can
// be removed again by building the same pair. Free functions have no target. A lambda
// cannot be compared, so it is given an explicit target and a key that names it.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace callback_detail {

// The identity of an operation: the type of the pointer and its bytes.
struct OperationKey {
    std::type_index type = typeid(void);
    std::array<unsigned char, 32> bytes{};
    size_t size = 0;

    template <class P> static OperationKey of(P pointer) {
        static_assert(sizeof(P) <= 32, "operation pointer too large");
        OperationKey key;
        key.type = typeid(P);
        key.size = sizeof(P);
        std::memcpy(key.bytes.data(), &pointer, sizeof(P));
        return key;
    }
    friend bool operator==(const OperationKey& a, const OperationKey& b) {
        return a.type == b.type && a.size == b.size &&
               std::memcmp(a.bytes.data(), b.bytes.data(), a.size) == 0;
    }
};

} // namespace callback_detail

template <class... Args> class CallBack {
    static_assert(sizeof...(Args) <= 5, "CallBack takes at most five arguments");

public:
    CallBack() = default;

    // A member function on an object.
    template <class T, class R>
    CallBack(T* target, R (T::*method)(Args...))
        : target_(target), operation_(callback_detail::OperationKey::of(method)),
          invoke_([target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); }) {}
    template <class T, class R>
    CallBack(const T* target, R (T::*method)(Args...) const)
        : target_(target), operation_(callback_detail::OperationKey::of(method)),
          invoke_([target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); }) {}

    // A free function.
    template <class R>
    CallBack(R (*function)(Args...))
        : operation_(callback_detail::OperationKey::of(function)),
          invoke_([function](Args... args) { function(std::forward<Args>(args)...); }) {}

    // Any callable, identified by the target and a key chosen by the caller.
    template <class F>
    CallBack(const void* target, int key, F&& callable)
        : target_(target), operation_(callback_detail::OperationKey::of(static_cast<intptr_t>(key))),
          invoke_(std::forward<F>(callable)) {}

    void operator()(Args... args) const {
        if (invoke_)
            invoke_(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return static_cast<bool>(invoke_); }

    friend bool operator==(const CallBack& a, const CallBack& b) {
        return a.target_ == b.target_ && a.operation_ == b.operation_;
    }

    const void* target() const { return target_; }

private:
    const void* target_ = nullptr;
    callback_detail::OperationKey operation_;
    std::function<void(Args...)> invoke_;
};

// The readable name of a callback signature: "CallBack", "CallBack<int, string>".
std::string CallBackTypeName(const std::type_info& argument);
template <class... Args> std::string CallBackSignatureName() {
    if constexpr (sizeof...(Args) == 0) {
        return "CallBack";
    } else {
        std::string out = "CallBack<";
        bool first = true;
        ((out += (first ? "" : ", ") + CallBackTypeName(typeid(Args)), first = false), ...);
        return out + ">";
    }
}
