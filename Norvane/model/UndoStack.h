#pragma once

#include "UndoSnapshot.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace norvane {

/// The undo history, oldest first, holding at most `limit` snapshots: a push that finds the stack
/// full drops the oldest. There is no redo. Main thread only.
class UndoStack {
public:
    static constexpr std::size_t limit = 50;

    void push(UndoSnapshot snapshot)
    {
        while (m_snapshots.size() >= limit)
            m_snapshots.pop_front();
        m_snapshots.push_back(std::move(snapshot));
    }

    std::optional<UndoSnapshot> pop()
    {
        if (m_snapshots.empty())
            return std::nullopt;
        UndoSnapshot last = std::move(m_snapshots.back());
        m_snapshots.pop_back();
        return last;
    }

    const UndoSnapshot* top() const { return m_snapshots.empty() ? nullptr : &m_snapshots.back(); }
    UndoSnapshot* top() { return m_snapshots.empty() ? nullptr : &m_snapshots.back(); }
    void dropTop()
    {
        if (!m_snapshots.empty())
            m_snapshots.pop_back();
    }
    void clear() { m_snapshots.clear(); }
    std::size_t size() const { return m_snapshots.size(); }
    bool empty() const { return m_snapshots.empty(); }

private:
    std::deque<UndoSnapshot> m_snapshots;
};

} // namespace norvane
