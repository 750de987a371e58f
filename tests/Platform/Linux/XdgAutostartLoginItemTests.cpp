/*
 * Exercises XdgAutostartLoginItem against temporary autostart folders: one user folder and one
 * system folder, under paths that contain blanks and a percent sign. Registering writes an entry
 * into the user folder. Unregistering removes it, or writes a hidden copy when a system-wide entry
 * exists. Status reports what is actually on disk. GLib's `gio launch` acts as the oracle for
 * which entries the desktop would start. Links at the entry's path must be replaced rather than
 * written through, failures must come back as messages, and forThisProgram must follow
 * XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/Foundation/DurableFile.h"
#include "Platform/Linux/Private/DesktopEntry.h"
#include "Platform/Linux/XdgAutostartLoginItem.h"
#include "Platform/Testing/TemporaryDirectory.h"
#include "tests/Platform/Foundation/ScopedEnvironment.h"
#include "tests/support/WaitUntil.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Status = LoginItemStatus;

// A file that cannot be opened reads as an empty string, so an entry that was never written
// compares as "".
std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are made first, so a test can place an entry before the item has created its
// autostart folder; any existing file is truncated.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The started script touches its marker on its own schedule, so this polls every 20 ms and gives
// up after 10 s.
bool appears(const fs::path& file) {
    return tessivar::testing::waitUntil([&] { return fs::exists(file); }, std::chrono::seconds(10),
                                        std::chrono::milliseconds(20));
}

// A config home whose path has a blank and a percent sign, as a user's may.
struct AutostartFolders {
    // The root is declared first because the paths below are built from it in declaration order.
    TemporaryDirectory root;
    fs::path configHome = root.path() / "my config 100%";
    fs::path systemConfig = root.path() / "etc xdg";
    // The user folder comes first, followed by the list of system folders that status also
    // consults.
    XdgAutostartLoginItem::Locations locations{configHome / "autostart", {systemConfig / "autostart"}};

    // Every item uses the same entry file name, so the system-entry tests can place a file under
    // that exact name.
    XdgAutostartLoginItem item(const fs::path& program = "/usr/bin/tessivar") const {
        return XdgAutostartLoginItem(locations, "com.brel.tessivar.desktop", program, "Tessivar");
    }
};

// The desktop's own reading of the entry (GLib's), which starts the program.
TEST(XdgAutostartLoginItem, RegistersAnEntryTheDesktopStartsAndUnregistersIt) {
    AutostartFolders folders;
    const fs::path bin = folders.root.path() / "build dir";
    // The second name carries a quote, dollar sign, backtick, backslash and percent sign, each of
    // which the Exec line must escape for the program to be found.
    for (const std::string name : {"tessi var", "tessivar 100% \"q\" $HOME `x` \\y"}) {
        const fs::path program = bin / name;
        // The marker is named after the name's length (9 and 29), so the two runs cannot satisfy
        // each other's check.
        const fs::path marker = folders.root.path() / ("started " + std::to_string(name.size()));
        writeText(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
        chmod(program.c_str(), 0755);

        auto item = folders.item(program);
        EXPECT_EQ(item.status(), Status::notRegistered);
        ASSERT_EQ(item.registerItem(), std::nullopt);
        EXPECT_EQ(item.status(), Status::enabled);
        const std::string entry = readText(item.userEntry());
        EXPECT_EQ(DesktopEntry::value(entry, "Type"), "Application");

        // `timeout` bounds a launch that hangs; a non-zero exit means GLib rejected the entry
        // before starting anything.
        const int launched = std::system(("timeout 20 gio launch '" + item.userEntry().string() + "'").c_str());
        ASSERT_EQ(launched, 0) << "gio (libglib2.0-bin) could not read the entry:\n" << entry;
        EXPECT_TRUE(appears(marker)) << "the desktop did not start " << program << " from\n" << entry;

        ASSERT_EQ(item.unregisterItem(), std::nullopt);
        EXPECT_FALSE(fs::exists(item.userEntry()));
        EXPECT_EQ(item.status(), Status::notRegistered);
        // Unregistering a second time must succeed even though nothing is left to remove.
        EXPECT_EQ(item.unregisterItem(), std::nullopt) << "nothing to remove is no failure";
    }
}

TEST(XdgAutostartLoginItem, AnEntrySwitchedOffReadsAsOffAndRegisteringSwitchesItOn) {
    // These are the two keys that switch an entry off; registering must clear them so that Hidden
    // no longer reads true.
    for (const std::string off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        AutostartFolders folders;
        auto item = folders.item();
        writeText(item.userEntry(), "[Desktop Entry]\nType=Application\nExec=tessivar\n" + off + "\n");
        EXPECT_EQ(item.status(), Status::notRegistered) << off;
        ASSERT_EQ(item.registerItem(), std::nullopt);
        EXPECT_EQ(item.status(), Status::enabled) << off;
        EXPECT_FALSE(DesktopEntry::isTrue(readText(item.userEntry()), "Hidden"));
    }
    AutostartFolders folders;
    auto item = folders.item();
    // Hidden=true sits in another group and does not count, while "Hidden = false" with spaces is
    // still read as false.
    writeText(item.userEntry(),
              "[Other Group]\nHidden=true\n[Desktop Entry]\nType=Application\nExec=tessivar\nHidden = false\n");
    EXPECT_EQ(item.status(), Status::enabled) << "only the main group counts";
}

// What the desktop's own reading (GLib's) starts is what counts as on: a file
// under the entry's name that is no application's entry, a link to one of the
// user's files included, is off. Switching it on or off replaces the link with
// the program's own entry and leaves the file the link named as it was.
TEST(XdgAutostartLoginItem, OnlyAnApplicationEntryIsOnAndALinkInItsPlaceIsReplacedNotWrittenThrough) {
    struct Case {
        const char* what;
        std::string text;
        bool starts;
    };
    const std::vector<Case> cases{
        {"an account list", "root:x:0:0:root:/root:/bin/bash\n", false},
        {"an empty file", "", false},
        {"an entry with nothing to run", "[Desktop Entry]\nType=Application\nName=x\n", false},
        {"a link entry", "[Desktop Entry]\nType=Link\nName=x\nURL=file:///tmp\n", false},
        {"an entry of no type", "[Desktop Entry]\nName=x\nExec=true\n", false},
        {"an application entry", "[Desktop Entry]\nType=Application\nName=x\nExec=true\n", true},
    };
    for (const auto& c : cases) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (linked ? ", through a link" : ""));
            AutostartFolders folders;
            auto item = folders.item();
            const fs::path mine = folders.root.path() / "dotfiles" / "mine";
            fs::create_directories(folders.locations.userFolder);
            writeText(linked ? mine : item.userEntry(), c.text);
            if (linked) fs::create_symlink(mine, item.userEntry());
            // stderr is discarded because most cases are expected to fail the launch; only whether
            // it succeeded is compared.
            const int launched =
                std::system(("timeout 20 gio launch '" + item.userEntry().string() + "' 2>/dev/null").c_str());
            ASSERT_EQ(launched == 0, c.starts) << "the desktop's reading differs from the case's";
            EXPECT_EQ(item.status(), c.starts ? Status::enabled : Status::notRegistered);
            // Only a linked case that does not start goes on to registering; the others have
            // already shown their status.
            if (!linked || c.starts) continue;

            ASSERT_EQ(item.registerItem(), std::nullopt);
            // The link's target must keep its text; registering replaces the link itself with a
            // regular file.
            EXPECT_EQ(readText(mine), c.text) << "the file the link named is the user's";
            EXPECT_FALSE(fs::is_symlink(item.userEntry()));
            EXPECT_EQ(item.status(), Status::enabled);
        }
    }
    AutostartFolders folders;
    auto item = folders.item();
    writeText(folders.systemConfig / "autostart" / "com.brel.tessivar.desktop",
              "[Desktop Entry]\nType=Application\nExec=tessivar\n");
    const fs::path mine = folders.root.path() / "dotfiles" / "mine";
    writeText(mine, "kept\n");
    fs::create_directories(folders.locations.userFolder);
    fs::create_symlink(mine, item.userEntry());
    // With a system-wide entry present, unregistering must write a hiding entry in the user
    // folder, again in place of the link.
    ASSERT_EQ(item.unregisterItem(), std::nullopt) << "hiding the system-wide entry writes the user's";
    EXPECT_EQ(readText(mine), "kept\n");
    EXPECT_FALSE(fs::is_symlink(item.userEntry()));
    EXPECT_EQ(item.status(), Status::notRegistered);
}

TEST(XdgAutostartLoginItem, ASystemWideEntryIsSwitchedOffForThisUserOnly) {
    AutostartFolders folders;
    auto item = folders.item();
    const fs::path systemEntry = folders.systemConfig / "autostart" / "com.brel.tessivar.desktop";
    const std::string systemText = "[Desktop Entry]\nType=Application\nExec=tessivar\n";
    writeText(systemEntry, systemText);
    EXPECT_EQ(item.status(), Status::enabled);

    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::notRegistered);
    // Switching off writes a user entry with Hidden=true that shadows the system one, leaving the
    // system file unchanged.
    EXPECT_TRUE(DesktopEntry::isTrue(readText(item.userEntry()), "Hidden"));
    EXPECT_EQ(readText(systemEntry), systemText);

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::enabled);
}

// Root writes into read-only folders, so the read-only case runs as nobody.
std::pair<platform::Failure, Status> registerAsUnprivileged(XdgAutostartLoginItem item) {
    // A non-root user already lacks write access to the read-only folders, so no child process is
    // needed.
    if (geteuid() != 0) {
        auto error = item.registerItem();
        return {error, item.status()};
    }
    int fds[2];
    // notFound serves only as a marker that the child's answer never arrived.
    if (pipe(fds) != 0) return {"pipe", Status::notFound};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Runs as nobody (65534), so the read-only folder modes actually apply; exit code 2
        // reports that dropping privileges failed.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const std::string error = *item.registerItem();
        // The reply is the status as a single digit followed by the failure text, which the parent
        // splits at its first character.
        const std::string reply = std::to_string(static_cast<int>(item.status())) + error;
        _exit(write(fds[1], reply.data(), reply.size()) == static_cast<ssize_t>(reply.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string reply;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (reply.empty()) return {"no reply", Status::notFound};
    const auto error = reply.substr(1);
    // An empty remainder means the child reported no failure text.
    return {error.empty() ? platform::Failure() : platform::Failure(error), static_cast<Status>(reply[0] - '0')};
}

TEST(XdgAutostartLoginItem, FailuresComeBackAsClearMessagesAndTheStatusStaysReal) {
    AutostartFolders folders;
    // A regular file sitting where the autostart folder belongs makes folder creation fail, and
    // the test checks that it is left untouched.
    writeText(folders.configHome / "autostart", "not a folder\n");
    auto item = folders.item();
    const auto error = item.registerItem();
    ASSERT_TRUE(error.failed());
    EXPECT_NE(error->find("无法创建自启动文件夹 " + (folders.configHome / "autostart").string()), std::string::npos)
        << *error;
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(readText(folders.configHome / "autostart"), "not a folder\n") << "the user's file is left alone";

    AutostartFolders readOnly;
    fs::create_directories(readOnly.configHome / "autostart");
    // All three levels are made read-only, so the entry can be written neither into an existing
    // folder nor by creating one.
    for (const fs::path& folder : {readOnly.root.path(), readOnly.configHome, readOnly.configHome / "autostart"}) {
        chmod(folder.c_str(), 0555);
    }
    const auto [readOnlyError, status] = registerAsUnprivileged(readOnly.item());
    // Write permission is restored before any assertion can return, so the temporary folders can
    // still be removed.
    for (const fs::path& folder : {readOnly.root.path(), readOnly.configHome, readOnly.configHome / "autostart"}) {
        chmod(folder.c_str(), 0755);
    }
    ASSERT_TRUE(readOnlyError.failed());
    EXPECT_NE(readOnlyError->find("无法写入自启动项 " + readOnly.item().userEntry().string()), std::string::npos)
        << *readOnlyError;
    // A failed write must leave the status as not registered rather than claiming success.
    EXPECT_EQ(status, Status::notRegistered);
}

TEST(XdgAutostartLoginItem, ThisProgramsEntryLivesInTheUsersConfigHomeAndStartsThisBinary) {
    AutostartFolders folders;
    foundation_tests::ScopedEnvironment environment;
    // The environment is restored when the scope ends, and forThisProgram takes its folders from
    // these two variables.
    environment.set("XDG_CONFIG_HOME", folders.configHome.string());
    environment.set("XDG_CONFIG_DIRS", folders.systemConfig.string());
    auto item = XdgAutostartLoginItem::forThisProgram({"org.example.viewer", "2.4.1", "7", "viewer"});
    EXPECT_EQ(item.userEntry(), folders.configHome / "autostart" / "org.example.viewer.desktop");
    ASSERT_EQ(item.registerItem(), std::nullopt);
    const auto exec = DesktopEntry::value(readText(item.userEntry()), "Exec");
    ASSERT_TRUE(exec);
    // Exec names the running test binary, quoted, as resolved through /proc/self/exe.
    EXPECT_EQ(*exec, "\"" + fs::read_symlink("/proc/self/exe").string() + "\"");
}

}  // namespace
}  // namespace platform
