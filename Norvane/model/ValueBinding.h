#pragma once

#include <functional>
#include <utility>

namespace norvane {

/// A two-way binding of one real number, as a slider holds it: read the current value, write a
/// new one. The model's bindings hold the model weakly: once it is gone they read neutral values
/// and ignore writes. Main thread only.
class ValueBinding {
public:
    ValueBinding(std::function<double()> get, std::function<void(double)> set)
        : m_get(std::move(get))
        , m_set(std::move(set))
    {
    }

    double value() const { return m_get(); }
    void setValue(double value) const { m_set(value); }

private:
    std::function<double()> m_get;
    std::function<void(double)> m_set;
};

} // namespace norvane
