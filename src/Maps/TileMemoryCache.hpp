#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace fleet {

// The decoded tiles kept for drawing, at most `capacity` of them; over it, the tile used
// longest ago leaves. One thread (the views keep theirs on the GUI thread).
template <class Value>
class TileMemoryCache {
public:
    explicit TileMemoryCache(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

    // The tile, which becomes the most recently used; null when absent.
    const Value* find(const std::string& key)
    {
        auto it = index_.find(key);
        if (it == index_.end())
            return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }
    bool contains(const std::string& key) const { return index_.count(key) != 0; }

    void insert(const std::string& key, Value value)
    {
        if (auto it = index_.find(key); it != index_.end()) {
            it->second->second = std::move(value);
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        order_.emplace_front(key, std::move(value));
        index_.emplace(key, order_.begin());
        while (index_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    // Drops the tiles `drop` picks, the others keeping their order of use; how many went.
    template <class Drop>
    std::size_t eraseIf(Drop drop)
    {
        std::size_t dropped = 0;
        for (auto it = order_.begin(); it != order_.end();) {
            if (!drop(it->first, it->second)) {
                ++it;
                continue;
            }
            index_.erase(it->first);
            it = order_.erase(it);
            ++dropped;
        }
        return dropped;
    }

    // The sum of `measure` over the tiles.
    template <class Measure>
    std::size_t sumOf(Measure measure) const
    {
        std::size_t sum = 0;
        for (const auto& [key, value] : order_)
            sum += measure(value);
        return sum;
    }

    void clear()
    {
        index_.clear();
        order_.clear();
    }
    std::size_t size() const { return index_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::list<std::pair<std::string, Value>> order_; // most recently used first
    std::unordered_map<std::string, typename std::list<std::pair<std::string, Value>>::iterator> index_;
};

} // namespace fleet
