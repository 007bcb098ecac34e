// InsertionOrderedMap.h — a map that enumerates its entries in the order they were added.
//
// The album map and an album's tiles are shown in catalogue order, so lookups by key
// and enumeration in insertion order are both needed. Entries are added, the whole map
// cleared (the gallery refills it to reorder), or one erased (a deleted imported picture).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tintora1 {

template <class K, class V> class InsertionOrderedMap {
public:
    using Entry = std::pair<K, V>;

    // The value under key, null when absent. Pointers stay valid until the next insert or clear.
    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(const K& key) const { return index_.count(key) != 0; }
    // Adds at the end; false (map unchanged) when the key is present already.
    bool insert(K key, V value) {
        if (contains(key))
            return false;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    // Position of the key in insertion order, -1 when absent.
    long indexOf(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? -1 : static_cast<long>(it->second);
    }
    // Removes the entry; the others keep their order. False when the key is absent.
    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end())
            return false;
        const size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<long>(at));
        for (auto& [k, i] : index_)
            if (i > at)
                --i;
        return true;
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& entryAt(size_t i) const { return entries_.at(i); }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<K, size_t> index_;
};

} // namespace Tintora1
