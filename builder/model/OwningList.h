// The model's lists: each owns its objects in load order and finds the first
// one added under a key.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/KestError.h"

namespace kl {

// Owns T objects in the order added. Pointers and references to them stay
// valid until Clear, so other model objects may point at them.
template <class T, class Key>
class TOwningList {
public:
    // Appends `object` under `key`; the first object added under a key is the
    // one lookups find. Returns it.
    T& Add(const Key& key, std::unique_ptr<T> object) {
        T& ref = *object;
        FByKey.emplace(key, &ref);
        FItems.push_back(std::move(object));
        return ref;
    }
    // First object added under `key`, or nullptr.
    [[nodiscard]] T* Find(const Key& key) const {
        const auto it = FByKey.find(key);
        return it == FByKey.end() ? nullptr : it->second;
    }
    // First object added under `key`; a reference to one the loaded project
    // lacks is a broken database, reported as the assertion the loader expects.
    [[nodiscard]] T& Get(const Key& key) const {
        if (T* found = Find(key)) return *found;
        throw EKestError("Assertion fehlges");
    }

    [[nodiscard]] std::size_t Count() const noexcept { return FItems.size(); }
    [[nodiscard]] T& operator[](std::size_t i) const { return *FItems[i]; }
    [[nodiscard]] auto begin() const noexcept { return FItems.begin(); }
    [[nodiscard]] auto end() const noexcept { return FItems.end(); }
    void Clear() noexcept {
        FByKey.clear();
        FItems.clear();
    }

private:
    std::vector<std::unique_ptr<T>> FItems;
    std::unordered_map<Key, T*> FByKey;
};

}  // namespace kl
