/*
 * Checks how the data, cache and config directories are worked out from the environment. A table
 * drives the data directory through pairs of HOME and XDG_DATA_HOME, then the cache and config
 * directories are read once from HOME and once from their own variables. The variables belong to
 * the whole process, so changes go through a helper that records what it replaces.
 */
#include "platform/Xdg.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace norvane;

namespace {

/// Sets or unsets variables for one test and puts the old values back.
class Environment {
public:
    ~Environment()
    {
        for (auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const char* value)
    {
        const char* old = getenv(name.c_str());
        // Copies the text, because the pointer from getenv may not survive the next setenv. An
        // empty optional stands for a variable that was unset, which differs from one set to "".
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

TEST(Xdg, VariablesDefaultsAndMissingHome)
{
    struct Case {
        const char* home;
        const char* variable;
        // Empty when no directory can be named, as with no variable and a HOME that is unset,
        // empty or relative.
        std::optional<std::string> data;
    };
    const Case cases[] = {
        { "/home/u", "/srv/data", "/srv/data" },
        { "/home/u", "/srv/data/", "/srv/data" },
        { "/home/u", nullptr, "/home/u/.local/share" },
        { "/home/u", "", "/home/u/.local/share" },
        { "/home/u", "relative/data", "/home/u/.local/share" },
        { nullptr, "/srv/data", "/srv/data" },
        { nullptr, nullptr, std::nullopt },
        { "", nullptr, std::nullopt },
        { "relative", nullptr, std::nullopt },
        { "/", nullptr, "/.local/share" },
    };
    for (const auto& c : cases) {
        // Built inside the loop, so its destructor runs before the next case starts.
        Environment env;
        env.set("HOME", c.home);
        env.set("XDG_DATA_HOME", c.variable);
        // Null is replaced by a text, since a null char pointer must not be streamed.
        EXPECT_EQ(xdg::dataHome(), c.data)
            << (c.home ? c.home : "(no home)") << " " << (c.variable ? c.variable : "(unset)");
    }
    Environment env;
    env.set("HOME", "/home/u");
    env.set("XDG_CACHE_HOME", nullptr);
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(xdg::cacheHome(), "/home/u/.cache");
    EXPECT_EQ(xdg::configHome(), "/home/u/.config");
    env.set("XDG_CACHE_HOME", "/c");
    env.set("XDG_CONFIG_HOME", "/k");
    EXPECT_EQ(xdg::cacheHome(), "/c");
    EXPECT_EQ(xdg::configHome(), "/k");
}
