// object.h — the identity shared by scene objects and components, and Ref<T>.
//
// Every GameObject and Component is an Object: it owns one slot in a process-wide
// table of (pointer, generation) pairs. A Ref<T> keeps the slot number and the
// generation it saw; once the object is deleted the slot's generation moves on and
// the Ref answers nullptr. Refs are plain values (8 bytes), safe to keep across
// frames, inside lambdas and after the engine itself is gone. Main thread only.
#pragma once

#include <cstdint>

namespace plat {

class Object;

namespace detail {
// The object living in a slot if its generation still matches, else nullptr.
Object* lookupObject(uint32_t slot, uint32_t generation);
} // namespace detail

// Base of GameObject and Component: holds the identity Refs point at.
class Object {
public:
    virtual ~Object();

    // Slot and generation of this object (what a Ref stores).
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

protected:
    Object();
    // A copy is a new object: it gets a fresh identity and keeps nothing of the source's.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// A reference that knows when its object is gone: get() is nullptr after deletion.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            const Object* o = object;
            slot_ = o->slot();
            generation_ = o->generation();
        }
    }
    template <class U> Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    // The object, or nullptr once it has been deleted (or if the Ref was never set).
    T* get() const {
        if (generation_ == 0)
            return nullptr;
        return static_cast<T*>(detail::lookupObject(slot_, generation_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Whether this Ref was set to some object, alive or not.
    bool wasSet() const { return generation_ != 0; }
    void reset() {
        slot_ = 0;
        generation_ = 0;
    }

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

    friend bool operator==(const Ref& a, const Ref& b) {
        return a.slot_ == b.slot_ && a.generation_ == b.generation_;
    }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0; // 0 = never set; live generations start at 1
};

} // namespace plat
