// Finding the default configuration file.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "config_fixture.h"

#ifndef _WIN32

namespace quodex::test {
namespace {

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
  public:
    void set(const char *name, const std::optional<std::string> &value) {
        if (!saved_.count(name)) {
            const char *old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvGuard() {
        for (const auto &[name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(BuildConfigPath, ExpandsEnvironmentReferences) {
    EnvGuard env;
    env.set("QUODEX_PATH", "/opt/q");
    env.set("OIDCFG_A", "aa");
    env.set("OIDCFG_UNSET", std::nullopt);
    env.set("OIDCFG_LONG", std::string(250, 'x'));
    const struct {
        const char *directory;
        std::string path;
    } cases[] = {
        {"$QUODEX_PATH/", "/opt/q/Varnel.cfg"},
        {"$OIDCFG_UNSET/", "/Varnel.cfg"},  // an unset variable gives nothing
        {"/etc/varnel/", "/etc/varnel/Varnel.cfg"},
        {"x$OIDCFG_A.d/", "xaa.d/Varnel.cfg"},  // "." ends the name and stays
        {"$OIDCFG_A~/", "aa~/Varnel.cfg"},
        {"$OIDCFG_A$OIDCFG_A/", "aa$OIDCFG_A/Varnel.cfg"},  // the "$" ending a name is plain text
        {"$OIDCFG_A", ".cfg"},  // the name runs up to the "." of the file name
        {"/$OIDCFG_LONG/", "/" + std::string(250, 'x') + "/Varnel.cfg"},  // 262 > 259
        {"$OIDCFG_LONG/", ""},     // 250 + 11 characters do not fit
        {"/ab$OIDCFG_LONG/", ""},  // nor does a value that would reach 258
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.directory);
        const std::string expect = c.path.size() > 259 ? "" : c.path;
        EXPECT_EQ(build_config_path(c.directory), expect);
    }
}

TEST(ConfigSearchDirectories, PosixOrder) {
    const std::vector<std::string> want = {
        "$XDG_CONFIG_HOME/varnel/", "$HOME/.config/varnel/", "/usr/local/share/varnel/",
        "/usr/share/varnel/",       "/etc/varnel/",          "$QUODEX_PATH/"};
    EXPECT_EQ(std::vector<std::string>(config_search_directories,
                                       config_search_directories + config_search_directory_count),
              want);
}

class FindConfigTest : public ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        for (const char *d : {"/usr/local/share/varnel/", "/usr/share/varnel/", "/etc/varnel/"}) {
            if (std::filesystem::exists(std::string(d) + "Varnel.cfg")) {
                GTEST_SKIP() << "a system copy is installed in " << d;
            }
        }
        env_.set("XDG_CONFIG_HOME", (dir_ / "xdg").string());
        env_.set("HOME", (dir_ / "home").string());
        env_.set("QUODEX_PATH", (dir_ / "qp").string());
    }
    std::string cfg(const std::string &sub) { return write_file(sub + "/Varnel.cfg", "# x\n"); }
    EnvGuard env_;
};

TEST_F(FindConfigTest, BesideTheProgramFirst) {
    const std::string bin = cfg("bin");
    const std::string xdg = cfg("xdg/varnel");
    const std::string d = (dir_ / "bin").string();
    EXPECT_EQ(find_config_file((d + "/quodex").c_str()), bin);
    EXPECT_EQ(find_config_file((d + "/QUODEX.EXE").c_str()), bin);
    EXPECT_EQ(find_config_file((d + "/Quodex").c_str()), xdg);  // other spellings: no
    // The last occurrence of the name counts.
    const std::string inner = cfg("quodex");
    EXPECT_EQ(find_config_file((dir_ / "quodex/quodex").string().c_str()), inner);
    // A program path of 247 characters or more is not used.
    std::string padded = d + "/";
    while (padded.size() + 6 < 245) padded += "./";
    EXPECT_EQ(find_config_file((padded + "quodex").c_str()), padded + "Varnel.cfg");
    padded += "./";
    EXPECT_EQ(find_config_file((padded + "quodex").c_str()), xdg);
}

TEST_F(FindConfigTest, SearchDirectoriesInOrderThenTheBareName) {
    EXPECT_EQ(find_config_file(""), "Varnel.cfg");
    const std::string qp = cfg("qp");
    EXPECT_EQ(find_config_file(""), qp);
    EXPECT_EQ(find_config_file(nullptr), qp);
    const std::string home = cfg("home/.config/varnel");
    EXPECT_EQ(find_config_file(""), home);
    // A directory of the file's name is passed over.
    std::filesystem::create_directories(dir_ / "xdg/varnel/Varnel.cfg");
    EXPECT_EQ(find_config_file(""), home);
    env_.set("XDG_CONFIG_HOME", (dir_ / "xdg2").string());
    const std::string xdg = cfg("xdg2/varnel");
    EXPECT_EQ(find_config_file(""), xdg);
}

}  // namespace
}  // namespace quodex::test

#endif
