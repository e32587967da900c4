/*
 * Keeps typed settings in a map in memory and mirrors them to one JSON file. The constructor fills
 * the map through decode; lookups are then answered from the map alone, while set, and remove of a
 * key that exists, have saveLocked encode the whole map and write the file anew. One mutex covers
 * both the map and the write. encode and decode must stay in step, because the JSON type is what
 * tells a stored integer from a real.
 */
#include "UserDefaults.h"

#include "Error.h"
#include "Files.h"
#include "Xdg.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace norvane {

namespace {

    using Json = nlohmann::json;

    constexpr char base64Digits[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    std::string encodeBase64(const UserDefaults::Bytes& bytes)
    {
        std::string out;
        // Rounds up to whole groups of three: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
        out.reserve((bytes.size() + 2) / 3 * 4);
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            // Packs up to three bytes into 24 bits, the first one highest; absent bytes stay zero.
            // The single byte 0x4D gives 0x4D0000, whose top two six-bit groups are 19 and 16, so
            // the text is "TQ==".
            uint32_t chunk = static_cast<uint32_t>(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                chunk |= static_cast<uint32_t>(bytes[i + 1]) << 8;
            if (i + 2 < bytes.size())
                chunk |= bytes[i + 2];
            out.push_back(base64Digits[chunk >> 18 & 63]);
            out.push_back(base64Digits[chunk >> 12 & 63]);
            out.push_back(i + 1 < bytes.size() ? base64Digits[chunk >> 6 & 63] : '=');
            out.push_back(i + 2 < bytes.size() ? base64Digits[chunk & 63] : '=');
        }
        return out;
    }

    /// Strict: padded, canonical alphabet, no white space.
    std::optional<UserDefaults::Bytes> decodeBase64(const std::string& text)
    {
        // Empty text passes and gives an empty vector, which matches what encodeBase64 writes for
        // no bytes.
        if (text.size() % 4 != 0)
            return std::nullopt;
        // Gives the index of a character in base64Digits, or -1 for one that is not in it, "="
        // included.
        auto digit = [](char c) -> int {
            if (c >= 'A' && c <= 'Z')
                return c - 'A';
            if (c >= 'a' && c <= 'z')
                return c - 'a' + 26;
            if (c >= '0' && c <= '9')
                return c - '0' + 52;
            if (c == '+')
                return 62;
            if (c == '/')
                return 63;
            return -1;
        };
        UserDefaults::Bytes out;
        out.reserve(text.size() / 4 * 3);
        for (std::size_t i = 0; i < text.size(); i += 4) {
            bool last = i + 4 == text.size();
            int padding = 0;
            // "=" counts as padding only in the last one or two places of the final group.
            // Anywhere else it goes through digit, which refuses it.
            if (last && text[i + 3] == '=')
                padding = text[i + 2] == '=' ? 2 : 1;
            uint32_t chunk = 0;
            for (int k = 0; k < 4; ++k) {
                int value = k >= 4 - padding ? 0 : digit(text[i + k]);
                if (value < 0)
                    return std::nullopt;
                chunk = chunk << 6 | static_cast<uint32_t>(value);
            }
            // Two padding characters leave one byte and one leaves two: "TQ==" gives the chunk
            // 0x4D0000, of which only 0x4D is pushed.
            out.push_back(static_cast<uint8_t>(chunk >> 16));
            if (padding < 2)
                out.push_back(static_cast<uint8_t>(chunk >> 8));
            if (padding < 1)
                out.push_back(static_cast<uint8_t>(chunk));
        }
        return out;
    }

    // JSON forms. Each value type keeps its own JSON type so that reading back gives exactly the
    // type that was stored: true/false, integers without a point, reals always with one (the
    // writer prints 2.0 as "2.0"), strings, and {"base64": …} for bytes. JSON has no non-finite
    // numbers, so those reals are written {"real": "inf" | "-inf" | "nan"}.
    Json encode(const UserDefaults::Value& value)
    {
        struct Visitor {
            Json operator()(bool v) const { return v; }
            Json operator()(int64_t v) const { return v; }
            Json operator()(double v) const
            {
                if (std::isfinite(v))
                    return v;
                // nlohmann takes a list of pairs with string keys for an object, so the double
                // braces build one member and not an array.
                return Json { { "real", std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf") } };
            }
            Json operator()(const std::string& v) const { return v; }
            Json operator()(const UserDefaults::Bytes& v) const
            {
                return Json { { "base64", encodeBase64(v) } };
            }
        };
        return std::visit(Visitor {}, value);
    }

    // Chooses the alternative by the JSON type alone. Null, arrays, integers too large for int64_t
    // and objects of an unknown form give nullopt, which the constructor counts as an entry it
    // could not read.
    std::optional<UserDefaults::Value> decode(const Json& json)
    {
        switch (json.type()) {
        case Json::value_t::boolean:
            return UserDefaults::Value(json.get<bool>());
        case Json::value_t::number_integer:
            return UserDefaults::Value(json.get<int64_t>());
        // The parser stores integers without a minus sign as unsigned, so a saved 5 comes back
        // through this case and not through number_integer.
        case Json::value_t::number_unsigned: {
            uint64_t v = json.get<uint64_t>();
            // Past 9223372036854775807 the cast below would turn the number negative.
            if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return std::nullopt;
            return UserDefaults::Value(static_cast<int64_t>(v));
        }
        case Json::value_t::number_float:
            return UserDefaults::Value(json.get<double>());
        case Json::value_t::string:
            return UserDefaults::Value(json.get<std::string>());
        case Json::value_t::object: {
            // The wrapper forms have exactly one member. The test also keeps an empty object from
            // reaching it.value(), where begin() would have nothing to point at.
            if (json.size() != 1)
                return std::nullopt;
            auto it = json.begin();
            if (!it.value().is_string())
                return std::nullopt;
            const std::string& text = it.value().get_ref<const std::string&>();
            if (it.key() == "base64") {
                if (auto bytes = decodeBase64(text))
                    return UserDefaults::Value(std::move(*bytes));
                return std::nullopt;
            }
            if (it.key() == "real") {
                if (text == "inf")
                    return UserDefaults::Value(std::numeric_limits<double>::infinity());
                if (text == "-inf")
                    return UserDefaults::Value(-std::numeric_limits<double>::infinity());
                if (text == "nan")
                    return UserDefaults::Value(std::numeric_limits<double>::quiet_NaN());
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }

    void report(const std::string& message)
    {
        std::fprintf(stderr, "Norvane settings: %s\n", message.c_str());
    }

    // The constructor calls this after a problem with the file, so a std::exception from setAside
    // is reported and goes no further: the store still opens. Without a new path the message names
    // the old one.
    void setAsideReporting(const std::string& path, const std::string& why)
    {
        try {
            auto aside = files::setAside(path);
            report(why + "; the file is kept as " + aside.value_or(path));
        } catch (const std::exception& error) {
            report(why + "; it could not be set aside either: " + error.what());
        }
    }

} // namespace

UserDefaults::UserDefaults(std::string filePath)
    : m_filePath(std::move(filePath))
{
    // No path means memory only; saveLocked returns early for the same reason.
    if (m_filePath.empty())
        return;
    files::removeAbandonedTemporaries(m_filePath);
    std::optional<std::string> text;
    try {
        text = files::readFileIfExists(m_filePath, 64u << 20);
    } catch (const std::exception& error) {
        setAsideReporting(m_filePath, std::string(error.what()));
        return;
    }
    // No text is not an error: the store starts empty, with nothing reported or set aside.
    if (!text)
        return;
    // The false turns parse exceptions off. Broken JSON then comes back as a discarded value, and
    // the next test catches it together with well-formed JSON that is no object, such as [1].
    Json root = Json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        setAsideReporting(m_filePath, "could not read " + m_filePath);
        return;
    }
    bool allDecoded = true;
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto value = decode(it.value()))
            m_values.emplace(it.key(), std::move(*value));
        else
            allDecoded = false;
    }
    // Keep what could be read, but the original file too: the next save would drop the
    // entries that did not decode.
    if (!allDecoded)
        setAsideReporting(m_filePath, "some settings in " + m_filePath + " could not be read");
}

UserDefaults& UserDefaults::standard()
{
    // A local static is initialised once even when several threads make the first call together,
    // so the path is worked out a single time and later changes to the environment have no effect.
    static UserDefaults store([] {
        auto config = xdg::configHome();
        // Without a home there is nowhere to keep settings; they then live for the process only.
        return config ? *config + "/Norvane/settings.json" : std::string();
    }());
    return store;
}

std::optional<UserDefaults::Value> UserDefaults::value(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // The copy is made while the lock is still held, so a later set cannot change what the caller
    // received.
    return it->second;
}

bool UserDefaults::contains(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.count(key) != 0;
}

namespace {

    // The lookup behind the typed getters, which hold m_mutex around it. A missing key and a value
    // of another type both give nullopt; nothing is converted.
    template <typename T>
    std::optional<T> typed(
        const std::map<std::string, UserDefaults::Value>& values, const std::string& key)
    {
        auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        if (const T* v = std::get_if<T>(&it->second))
            return *v;
        return std::nullopt;
    }

} // namespace

std::optional<bool> UserDefaults::boolValue(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return typed<bool>(m_values, key);
}

std::optional<int64_t> UserDefaults::integer(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return typed<int64_t>(m_values, key);
}

std::optional<double> UserDefaults::real(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    // Integers are tried first because typed<double> would refuse them: a stored 2 reads as 2.0.
    // Above 2^53 the cast can round, so 9007199254740993 reads as 9007199254740992.
    if (auto integer = typed<int64_t>(m_values, key))
        return static_cast<double>(*integer);
    return typed<double>(m_values, key);
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return typed<std::string>(m_values, key);
}

std::optional<UserDefaults::Bytes> UserDefaults::bytes(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return typed<Bytes>(m_values, key);
}

void UserDefaults::set(const std::string& key, Value value)
{
    std::lock_guard lock(m_mutex);
    // Replaces a value of any type, and the file is written even when the new value equals the old
    // one.
    m_values[key] = std::move(value);
    saveLocked();
}

void UserDefaults::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // erase returns how many entries went, so removing an unknown key does not touch the file.
    if (m_values.erase(key))
        saveLocked();
}

// Call with m_mutex held. It is not recursive, so this method must not lock it again.
void UserDefaults::saveLocked() const
{
    if (m_filePath.empty())
        return;
    // An explicit object, since a default Json is null: with no settings left the file holds {},
    // which the constructor accepts.
    Json root = Json::object();
    for (const auto& [key, value] : m_values)
        root[key] = encode(value);
    // Written under the lock so that files on disk follow the order of the changes. A failed
    // write keeps the value in memory and is reported; the next change tries again.
    try {
        files::createDirectories(files::deletingLastPathComponent(m_filePath));
        // Invalid UTF-8 in one text must not stop every other setting from being saved.
        std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
        files::writeFileAtomically(m_filePath, text);
    } catch (const std::exception& error) {
        report(error.what());
    }
}

} // namespace norvane
