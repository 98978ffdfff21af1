/*
 * Checks how the save folder is picked from XDG_DATA_HOME and HOME, and that an empty pick is
 * turned into an error message. Environment variables are process-wide, so each table row sets
 * both through a scoped helper and gets the old values back before the next row.
 */
#include "platform/prefs/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Sets or clears an environment variable for the scope, then puts the old value back.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, because the setenv or unsetenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            // Null means unset, which the table tests separately from a variable set to "".
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataFolder, DefaultsToXdgDataHomeThenToTheHomeFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"/data", "/home/ana", "/data/tram"},
        {nullptr, "/home/ana", "/home/ana/.local/share/tram"},
        {"", "/home/ana", "/home/ana/.local/share/tram"},
        {"relative/data", "/home/ana", "/home/ana/.local/share/tram"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DefaultDataFolder().string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(DataFolder, NoFolderAtAllIsAnErrorNotACrash) {
    // An empty path is what DefaultDataFolder() gives when both variables are unset.
    auto check = EnsureDataFolder({});
    EXPECT_FALSE(check.Ok());
    EXPECT_NE(check.error.find("XDG_DATA_HOME"), std::string::npos) << check.error;
}

}  // namespace
}  // namespace platform
