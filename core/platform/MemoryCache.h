/*
 * Keeps entries in a list ordered from most to least recently used, with a hash map from each key
 * to its list node. Lookups go through the map and move the node to the front; eviction takes
 * nodes from the back. List, map and running cost total change together under one mutex. The
 * private Locked helpers expect the caller to hold it already, since it is not recursive.
 */
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace norvane {

/// A bounded key-value cache with least-recently-used eviction by entry count and by total cost.
/// A limit of 0 means no limit. An entry whose cost alone exceeds the cost limit is not kept.
/// Thread-safe: every member may be called from any thread.
template <typename Key, typename Value, typename Hash = std::hash<Key>> class MemoryCache {
public:
    MemoryCache(std::size_t countLimit = 0, std::size_t totalCostLimit = 0)
        : m_countLimit(countLimit)
        , m_costLimit(totalCostLimit)
    {
    }

    void setCountLimit(std::size_t limit)
    {
        std::lock_guard lock(m_mutex);
        m_countLimit = limit;
        evictLocked();
    }
    void setTotalCostLimit(std::size_t limit)
    {
        std::lock_guard lock(m_mutex);
        m_costLimit = limit;
        evictLocked();
    }

    void insert(const Key& key, Value value, std::size_t cost = 0)
    {
        std::lock_guard lock(m_mutex);
        // The old entry must go first, because emplace would not replace an existing key. It is
        // gone even when the new value is then refused as too costly.
        removeLocked(key);
        if (m_costLimit && cost > m_costLimit)
            return;
        m_order.push_front(Entry { key, std::move(value), cost });
        m_index.emplace(key, m_order.begin());
        m_totalCost += cost;
        evictLocked();
    }

    /// The value, marked most recently used.
    std::optional<Value> get(const Key& key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_index.find(key);
        if (it == m_index.end())
            return std::nullopt;
        // splice relinks the node without copying it, so the iterator stored in the map stays
        // valid.
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->value;
    }

    bool contains(const Key& key) const
    {
        std::lock_guard lock(m_mutex);
        return m_index.count(key) != 0;
    }

    void remove(const Key& key)
    {
        std::lock_guard lock(m_mutex);
        removeLocked(key);
    }

    void removeAll()
    {
        std::lock_guard lock(m_mutex);
        m_order.clear();
        m_index.clear();
        m_totalCost = 0;
    }

    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_index.size();
    }
    std::size_t totalCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCost;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    using List = std::list<Entry>;

    void removeLocked(const Key& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return;
        m_totalCost -= it->second->cost;
        m_order.erase(it->second);
        // Erases by iterator because key may refer into the list node just destroyed, as it does
        // when called from evictLocked.
        m_index.erase(it);
    }

    // Drops entries from the back until both limits hold. With a cost limit of 10 and costs 4
    // (oldest) and 5, inserting 3 makes 12, so the 4 goes and 8 remains. A newly inserted entry
    // survives, since alone it fits both limits.
    void evictLocked()
    {
        while (!m_order.empty()
            && ((m_countLimit && m_index.size() > m_countLimit)
                || (m_costLimit && m_totalCost > m_costLimit))) {
            removeLocked(m_order.back().key);
        }
    }

    mutable std::mutex m_mutex;
    std::size_t m_countLimit;
    std::size_t m_costLimit;
    std::size_t m_totalCost = 0;
    List m_order;
    std::unordered_map<Key, typename List::iterator, Hash> m_index;
};

} // namespace norvane
