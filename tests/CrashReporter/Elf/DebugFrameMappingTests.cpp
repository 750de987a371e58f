// The .debug_frame an image's record maps from its file is the record's: it
// goes when the record is freed. What is mapped is read from /proc/self/maps:
// the file at the page that holds the section, where readelf places it.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"
#include "CrashReporter/Images/zzcrash_elf_image_list.h"
#include "tests/CrashReporter/Elf/BuiltLibraries.h"
#include "tests/CrashReporter/Elf/FileMappings.h"

namespace {

using tessivar::testing::sectionPageMappings;

TEST(DebugFrameMapping, GoesWhenTheImageRecordIsFreed) {
    tessivar::testing::BuiltLibraries libraries;
    const std::string path = libraries.build("freed", 0);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    zzcrash_async_image_list list{};
    zzcrash_async_image_list_init(&list, ZZCRASH_TASK_SELF, &zzcrash_async_elf_image_format);
    zzcrash_elf_image_list_refresh(&list);
    const auto* image = reinterpret_cast<const zzcrash_async_elf_image*>(zzcrash_async_image_containing_address(
        &list, reinterpret_cast<std::uint64_t>(dlsym(library, "tessivar_built_exported"))));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(sectionPageMappings(path, ".debug_frame"), std::vector<std::uint64_t>{image->debug_frame_mapping});

    zzcrash_async_image_list_free(&list);
    EXPECT_EQ(sectionPageMappings(path, ".debug_frame"), std::vector<std::uint64_t>{});
    dlclose(library);
}

}  // namespace
