// The process-wide slot table behind Ref<T>.
#include "platform/scene/object.h"

#include <vector>

namespace plat {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};

// Function-local statics so objects made during static initialisation still work.
std::vector<Slot>& slots() {
    static std::vector<Slot> s;
    return s;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}

} // namespace

Object* detail::lookupObject(uint32_t slot, uint32_t generation) {
    auto& s = slots();
    if (slot >= s.size() || s[slot].generation != generation)
        return nullptr;
    return s[slot].object;
}

Object::Object() {
    auto& s = slots();
    auto& f = freeSlots();
    if (f.empty()) {
        slot_ = static_cast<uint32_t>(s.size());
        s.push_back({});
    } else {
        slot_ = f.back();
        f.pop_back();
    }
    // Generations are odd while alive, even while free: a slot is never reused with a
    // generation a stale Ref could still hold (until 2^31 reuses of one slot).
    Slot& slot = s[slot_];
    slot.generation += 1;
    if (slot.generation % 2 == 0)
        slot.generation += 1;
    slot.object = this;
    generation_ = slot.generation;
}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    Slot& slot = slots()[slot_];
    slot.object = nullptr;
    slot.generation += 1;
    freeSlots().push_back(slot_);
}

} // namespace plat
