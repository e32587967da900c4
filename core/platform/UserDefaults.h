#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace norvane {

/// A typed key-value settings store kept as one JSON file, written atomically on every change.
/// Reads are type-strict: a key holding the text "2" has no integer value.
/// Thread-safe: every member may be called from any thread.
class UserDefaults {
public:
    using Bytes = std::vector<uint8_t>;
    using Value = std::variant<bool, int64_t, double, std::string, Bytes>;

    /// Loads the file when it exists; an unreadable file is set aside and the store starts empty.
    explicit UserDefaults(std::string filePath);

    /// The process-wide store: $XDG_CONFIG_HOME/Norvane/settings.json. Created on first use; the
    /// folder is made on the first write. With no usable home the store lives in memory only.
    static UserDefaults& standard();

    const std::string& filePath() const { return m_filePath; }

    std::optional<Value> value(const std::string& key) const;
    bool contains(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
    /// A stored integer also reads as a real (as on the platform the settings came from);
    /// a real never reads as an integer.
    std::optional<double> real(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Bytes> bytes(const std::string& key) const;

    /// Stores the value and rewrites the file. A failed write is reported on stderr and the value
    /// stays in memory (later changes try the write again); it never throws for that.
    void set(const std::string& key, Value value);
    void set(const std::string& key, const char* text) { set(key, Value(std::string(text))); }
    void remove(const std::string& key);

private:
    void saveLocked() const;

    std::string m_filePath;
    mutable std::mutex m_mutex;
    std::map<std::string, Value> m_values;
};

} // namespace norvane
