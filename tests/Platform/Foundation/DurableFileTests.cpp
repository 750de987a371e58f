/*
 * Exercises DurableFile's writes when the path is a symbolic link or a chain of them.
 * writeAtomically writes into the file the links finally name and leaves the links standing, while
 * writeOwn replaces the link itself with a regular file. Both are checked for the content and mode
 * they leave and for temporary files left behind. LinkFolders gives each case a fresh settings
 * folder holding "defaults.json" and a separate store folder, and permissionBits reads the exact
 * mode back from the kernel.
 */
#include "Platform/Foundation/DurableFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Testing/TemporaryDirectory.h"
#include "ScopedEnvironment.h"
#include "TextFile.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using foundation_tests::readText;
using foundation_tests::ScopedEnvironment;
using foundation_tests::writeText;
using ::testing::ElementsAre;

// The mode as the kernel reports it, not as std::filesystem rounds it.
unsigned permissionBits(const fs::path& file) {
    struct stat info {};
    // A failed stat answers ~0u, which matches no expected mode, so a missing file fails the
    // comparison instead of passing it.
    if (::stat(file.c_str(), &info) != 0) return ~0u;
    // The 07777 mask keeps the set-id and sticky bits, which the set-id case needs to see dropped.
    return info.st_mode & 07777;
}

// The mode is set after writing, so the umask has no say in the mode the file ends up with.
void writeWithMode(const fs::path& file, const std::string& text, unsigned mode) {
    writeText(file, text);
    ::chmod(file.c_str(), mode);
}

// A settings folder for "defaults.json" and a store folder elsewhere where the
// real file may live; fresh for every case.
struct LinkFolders {
    fs::path link() const { return settings.path() / "defaults.json"; }
    fs::path stored(const char* name) const { return store.path() / name; }
    // A file of the store as a link in the settings folder names it relatively.
    fs::path storedFromSettings(const char* name) const { return fs::relative(store.path(), settings.path()) / name; }

    // Both folders are members, so each LinkFolders made inside a loop starts empty and is removed
    // when that iteration ends.
    TemporaryDirectory settings;
    TemporaryDirectory store;
};

TEST(DurableFileLinks, WritesLandInTheFileTheLinksNameAndTheLinksStay) {
    struct Layout {
        const char* name;
        std::function<fs::path(const LinkFolders&)> arrange;  // answers the final target
    };
    const std::vector<Layout> layouts = {
        {"absolute link",
         [](const LinkFolders& f) {
             writeText(f.stored("real.json"), "old");
             fs::create_symlink(f.stored("real.json"), f.link());
             return f.stored("real.json");
         }},
        {"relative link",
         [](const LinkFolders& f) {
             writeText(f.stored("real.json"), "old");
             fs::create_symlink(f.storedFromSettings("real.json"), f.link());
             return f.stored("real.json");
         }},
        {"chain of relative and absolute links",
         [](const LinkFolders& f) {
             writeText(f.stored("real.json"), "old");
             // The chain runs from defaults.json to first.json in the settings folder, then by
             // absolute path to middle.json, then to real.json. That last link is relative, so it
             // is resolved in the store folder, where middle.json sits.
             fs::create_symlink("real.json", f.stored("middle.json"));
             fs::create_symlink(f.stored("middle.json"), f.settings.path() / "first.json");
             fs::create_symlink("first.json", f.link());
             return f.stored("real.json");
         }},
        {"dangling link",
         [](const LinkFolders& f) {
             // Nothing exists at the end of this link, so the write has to create not-yet.json in
             // the store.
             fs::create_symlink(f.storedFromSettings("not-yet.json"), f.link());
             return f.stored("not-yet.json");
         }},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const LinkFolders f;
        const fs::path target = layout.arrange(f);
        // These names are taken after arranging and before writing, so any file the write leaves
        // beside the link shows up as a difference.
        const auto linkFolder = f.settings.entryNames();

        const auto resolved = DurableFile::resolveLinks(f.link());
        ASSERT_TRUE(resolved.ok()) << resolved.failure();
        // Both sides go through weakly_canonical so that an absolute and a relative spelling of
        // the same file compare equal.
        EXPECT_EQ(fs::weakly_canonical(*resolved), fs::weakly_canonical(target));

        ASSERT_EQ(DurableFile::writeAtomically(f.link(), "new"), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(f.link()));
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(readText(target), "new");
        EXPECT_EQ(DurableFile::read(f.link()).valueOr(""), "new");
        EXPECT_EQ(f.settings.entryNames(), linkFolder) << "nothing left beside the link";
        // Temporary files carry ".tmp-" in their names, and none may stay in the store after the
        // write.
        for (const auto& name : f.store.entryNames()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

TEST(DurableFileLinks, ReplacedFilesKeepTheirModeAndNewFilesArePrivate) {
    struct Case {
        const char* name;
        std::optional<unsigned> existing;  // nothing: no file yet
        bool throughLink;
        unsigned expected;
    };
    const std::vector<Case> cases = {
        {"0644 file", 0644, false, 0644},         {"0640 file", 0640, false, 0640},
        {"0644 behind a link", 0644, true, 0644}, {"0640 behind a link", 0640, true, 0640},
        {"read-only file", 0400, false, 0400},    {"set-id bits are not copied", 04755, false, 0755},
        {"new file", std::nullopt, false, 0600},  {"dangling link", std::nullopt, true, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkFolders f;
        // Through a link, the real file lives in the store and the link in the settings folder;
        // otherwise the file sits at the link's path itself.
        const fs::path target = c.throughLink ? f.stored("real.json") : f.link();
        if (c.existing) writeWithMode(target, "old", *c.existing);
        if (c.throughLink) fs::create_symlink(target, f.link());

        ASSERT_EQ(DurableFile::writeAtomically(f.link(), "new"), std::nullopt);
        EXPECT_EQ(readText(target), "new");
        EXPECT_EQ(permissionBits(target), c.expected);
    }
}

TEST(DurableFileLinks, ALoopOfLinksFailsAndWritesNothing) {
    const LinkFolders f;
    // a.json and b.json name each other, so following defaults.json never reaches a file.
    fs::create_symlink("b.json", f.settings.path() / "a.json");
    fs::create_symlink("a.json", f.settings.path() / "b.json");
    fs::create_symlink("a.json", f.link());

    EXPECT_TRUE(DurableFile::resolveLinks(f.link()).failed());
    const auto error = DurableFile::writeAtomically(f.link(), "new");
    ASSERT_TRUE(error.failed());
    EXPECT_EQ(*error, std::system_category().message(ELOOP));
    // Only the three links remain, so the failed write made no file and left no temporary file.
    EXPECT_THAT(f.settings.entryNames(), ElementsAre("a.json", "b.json", "defaults.json"));
}

// A file of the program's own is never written through a link: the link is
// replaced where it stands, and what it named (or would name) is left as it was.
TEST(DurableFileLinks, AnOwnFileReplacesALinkInItsPlaceAndKeepsARegularFilesMode) {
    struct Layout {
        const char* name;
        std::function<void(const LinkFolders&)> arrange;
        unsigned expectedMode;
    };
    // Every link case, even the link to itself, comes out as a new regular file of mode 0600; only
    // a regular file that was already there keeps its mode, here 0640.
    const std::vector<Layout> layouts = {
        {"link to a file elsewhere", [](const LinkFolders& f) { fs::create_symlink(f.stored("real.json"), f.link()); },
         0600},
        {"relative link", [](const LinkFolders& f) { fs::create_symlink(f.storedFromSettings("real.json"), f.link()); },
         0600},
        {"dangling link",
         [](const LinkFolders& f) { fs::create_symlink(f.storedFromSettings("not-yet.json"), f.link()); }, 0600},
        {"loop of links", [](const LinkFolders& f) { fs::create_symlink("defaults.json", f.link()); }, 0600},
        {"0640 file", [](const LinkFolders& f) { writeWithMode(f.link(), "old", 0640); }, 0640},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const LinkFolders f;
        // The store's file is written before each layout, so the checks at the end show that
        // writeOwn left its content and mode alone.
        writeWithMode(f.stored("real.json"), "theirs", 0644);
        layout.arrange(f);

        ASSERT_EQ(DurableFile::writeOwn(f.link(), "new"), std::nullopt);
        EXPECT_FALSE(fs::is_symlink(f.link()));
        EXPECT_EQ(readText(f.link()), "new");
        EXPECT_EQ(permissionBits(f.link()), layout.expectedMode);
        EXPECT_THAT(f.settings.entryNames(), ElementsAre("defaults.json")) << "nothing left beside it";
        EXPECT_THAT(f.store.entryNames(), ElementsAre("real.json")) << "nothing made or renamed elsewhere";
        EXPECT_EQ(readText(f.stored("real.json")), "theirs");
        EXPECT_EQ(permissionBits(f.stored("real.json")), 0644u);
    }
}

TEST(DurableFile, TheTemporaryFileSitsBesideTheTargetOnAnotherFileSystem) {
    // A link from one file system to a file on another: a temporary file made
    // beside the link could not be renamed over the target.
    struct stat shm {};
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) GTEST_SKIP() << "no /dev/shm";
    TemporaryDirectory linkSide;
    ScopedEnvironment environment;
    // TMPDIR is set before targetSide is made, so that folder is created under /dev/shm while
    // linkSide stays in the default temporary folder.
    environment.set("TMPDIR", "/dev/shm");
    TemporaryDirectory targetSide;
    struct stat a {};
    struct stat b {};
    ::stat(linkSide.path().c_str(), &a);
    ::stat(targetSide.path().c_str(), &b);
    // Equal st_dev numbers mean both folders share a file system, and the case would then prove
    // nothing.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";

    writeWithMode(targetSide.path() / "real.json", "old", 0640);
    fs::create_symlink(targetSide.path() / "real.json", linkSide.path() / "defaults.json");
    // This can only succeed if the temporary file is made beside real.json on /dev/shm, because a
    // rename cannot cross file systems.
    ASSERT_EQ(DurableFile::writeAtomically(linkSide.path() / "defaults.json", "new"), std::nullopt);
    EXPECT_EQ(readText(targetSide.path() / "real.json"), "new");
    EXPECT_EQ(permissionBits(targetSide.path() / "real.json"), 0640u);
    EXPECT_THAT(targetSide.entryNames(), ElementsAre("real.json"));
    EXPECT_THAT(linkSide.entryNames(), ElementsAre("defaults.json"));
}

}  // namespace
}  // namespace platform
