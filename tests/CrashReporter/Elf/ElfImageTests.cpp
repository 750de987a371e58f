/*
 * Checks the reporter's ELF image records of this process against independent answers: dladdr for
 * which image and function hold an address, readelf on the files for the build id, .eh_frame and
 * .dynsym, and dlopen/dlclose for how a refresh follows the loader. The LoadedImages fixture fills
 * one list per test, and each test queries it by address, so a test sees only the images present
 * at its last refresh. Two tests run in a forked child: one names the function of a real SIGSEGV
 * from inside the handler, the other looks up a symbol after using up every descriptor.
 */
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"
#include "CrashReporter/Images/zzcrash_elf_image_list.h"
#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"
#include "tests/CrashReporter/Elf/ElfSymbolLookUp.h"
#include "tests/CrashReporter/Support/ForkedChild.h"
#include "tests/CrashReporter/Support/FoundSymbol.h"
#include "tests/CrashReporter/Support/HexText.h"

// Exported from the test program (it links with -rdynamic), as an
// application's functions are when its crashes are to name them.
extern "C" __attribute__((noinline)) int tessivar_elf_test_first(int x) { return x * 3 + 1; }
extern "C" __attribute__((noinline)) int tessivar_elf_test_second(int x) { return tessivar_elf_test_first(x) ^ 5; }
extern "C" __attribute__((noinline)) void tessivar_elf_test_crash(volatile int* where) { *where = 1; }

namespace {

// Not exported: only the file's symbol table names it.
__attribute__((noinline)) int tessivarElfTestUnexported(int x) { return x * 5 + 2; }

// The ELF images of this process, as the reporter keeps them.
class LoadedImages : public ::testing::Test {
protected:
    LoadedImages() {
        // The list reads this process's own memory; the refresh that follows fills it from the
        // loader, and until then it holds no image.
        zzcrash_async_image_list_init(&list_, ZZCRASH_TASK_SELF, &zzcrash_async_elf_image_format);
        zzcrash_elf_image_list_refresh(&list_);
    }
    ~LoadedImages() override { zzcrash_async_image_list_free(&list_); }

    // The containing-image query returns the generic record, which is cast back to the ELF record
    // the list was set up with; null means no listed image covers the address.
    const zzcrash_async_elf_image* imageAt(std::uint64_t address) {
        return reinterpret_cast<const zzcrash_async_elf_image*>(
            zzcrash_async_image_containing_address(&list_, address));
    }

    zzcrash_async_image_list list_{};
};

using Found = tessivar::testing::FoundSymbol;
using tessivar::testing::lookUpElfSymbol;

std::string programPath() {
    char path[PATH_MAX] = {};
    // One byte is held back so the buffer stays zero-terminated; a failed readlink (-1) gives an
    // empty path rather than a negative length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::uint64_t addressOf(const char* symbol, std::uint64_t into) {
    // An offset into a function, such as abort+3, checks that the lookup names the enclosing
    // symbol and not just exact starts.
    return reinterpret_cast<std::uint64_t>(dlsym(RTLD_DEFAULT, symbol)) + into;
}

// The dynamic loader's own answer (dladdr) is the oracle: the same image,
// function and start for each address.
TEST_F(LoadedImages, NameAddressesAsTheDynamicLoaderDoes) {
    const std::uint64_t addresses[] = {
        reinterpret_cast<std::uint64_t>(&tessivar_elf_test_first),
        reinterpret_cast<std::uint64_t>(&tessivar_elf_test_first) + 1,
        reinterpret_cast<std::uint64_t>(&tessivar_elf_test_second) + 3,
        addressOf("abort", 0),
        addressOf("abort", 3),
        addressOf("qsort", 2),
        addressOf("_ZSt9terminatev", 1),
    };
    for (const std::uint64_t address : addresses) {
        Dl_info info{};
        ASSERT_NE(dladdr(reinterpret_cast<void*>(address), &info), 0);
        ASSERT_NE(info.dli_sname, nullptr);
        SCOPED_TRACE(info.dli_sname);
        const zzcrash_async_elf_image* image = imageAt(address);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->image.header_address, reinterpret_cast<std::uint64_t>(info.dli_fbase));
        // The program's record may carry the path the reporter resolved rather than the name
        // dladdr reports, so either one is accepted.
        const bool isProgram = image->name == programPath();
        EXPECT_TRUE(isProgram || std::string(image->name) == info.dli_fname) << image->name;
        const Found found = lookUpElfSymbol(image, address);
        EXPECT_EQ(found.error, ZZCRASH_ESUCCESS);
        EXPECT_EQ(found.name, info.dli_sname);
        EXPECT_EQ(found.start, reinterpret_cast<std::uint64_t>(info.dli_saddr));
    }
    // The expectation is that no listed image covers this low address, so the query yields null
    // there.
    EXPECT_EQ(imageAt(0x1000), nullptr);
}

std::string readelf(const std::string& path) {
    // -n prints the notes holding the build id, -S the section table, and -W keeps each section on
    // one line so the fields can be split.
    const std::string command = "readelf -n -S -W '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

// The vDSO exists only in memory; written out up to its section headers it
// is a file readelf reads.
std::string vdsoFile(std::uint64_t header) {
    const auto* elf = reinterpret_cast<const Elf64_Ehdr*>(header);
    // The bytes written run up to the end of the section header table; e.g. e_shoff 0x1000 with 16
    // headers of 64 bytes gives 0x1400.
    const std::size_t size = elf->e_shoff + std::size_t{elf->e_shnum} * elf->e_shentsize;
    const std::string path = ::testing::TempDir() + "vdso-" + std::to_string(getpid()) + ".so";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    std::fwrite(reinterpret_cast<const void*>(header), 1, size, file.get());
    return path;
}

const zzcrash_async_elf_image* vdsoImage(zzcrash_async_image_list* list) {
    return reinterpret_cast<const zzcrash_async_elf_image*>(
        zzcrash_async_image_containing_address(list, getauxval(AT_SYSINFO_EHDR)));
}

// The build id, the .eh_frame section and the number of dynamic symbols as
// binutils' readelf reads them from the files: the record took them from the
// loaded image's own headers and hash table. The
// vDSO's table has no terminator: its code follows it directly.
TEST_F(LoadedImages, KeepTheBuildIdAndUnwindTableReadelfFindsInTheFile) {
    const zzcrash_async_elf_image* vdso = vdsoImage(&list_);
    ASSERT_NE(vdso, nullptr);
    EXPECT_GT(vdso->dynsym_count, 0u);
    const struct {
        const zzcrash_async_elf_image* image;
        std::string file;
    } cases[] = {
        {imageAt(reinterpret_cast<std::uint64_t>(&tessivar_elf_test_first)), programPath()},
        {imageAt(addressOf("abort", 0)), imageAt(addressOf("abort", 0))->name},
        {vdso, vdsoFile(vdso->image.header_address)},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.image, nullptr);
        SCOPED_TRACE(c.file);
        const std::string text = readelf(c.file);
        // The id follows the 10-character label as hex text; the record's first 16 bytes, shown as
        // 32 hex digits, must match its start.
        const std::size_t buildId = text.find("Build ID: ");
        ASSERT_NE(buildId, std::string::npos) << text;
        ASSERT_TRUE(c.image->has_uuid);
        EXPECT_EQ(tessivar::testing::hexText(c.image->uuid, 16), text.substr(buildId + 10, 32));
        std::istringstream lines(text);
        std::string line;
        bool seen = false;
        bool symbolsSeen = false;
        while (std::getline(lines, line)) {
            const std::size_t name = line.find(" .eh_frame ");
            const std::size_t symbols = line.find(" .dynsym ");
            if (name == std::string::npos && symbols == std::string::npos) continue;
            // Fields are read from the section name onward, so the bracketed index readelf prints
            // before it does not shift them: name, type, address, offset, size.
            std::istringstream fields(line.substr(name != std::string::npos ? name : symbols));
            std::string section, type, addr, offset, size;
            fields >> section >> type >> addr >> offset >> size;
            if (symbols != std::string::npos) {
                // The count the record took from the image's hash table.
                EXPECT_EQ(c.image->dynsym_count, std::stoull(size, nullptr, 16) / sizeof(Elf64_Sym));
                symbolsSeen = true;
                continue;
            }
            // readelf gives the link-time address; adding the load bias gives where the section
            // lies in memory.
            EXPECT_EQ(c.image->eh_frame_address, c.image->bias + std::stoull(addr, nullptr, 16));
            EXPECT_EQ(c.image->eh_frame_size, std::stoull(size, nullptr, 16));
            seen = true;
        }
        EXPECT_TRUE(seen) << text;
        EXPECT_TRUE(symbolsSeen) << text;
        zzcrash_async_mobject frames;
        // Mapping the section must yield exactly the recorded size.
        ASSERT_EQ(zzcrash_async_elf_map_eh_frame(c.image, &frames), ZZCRASH_ESUCCESS);
        EXPECT_EQ(zzcrash_async_mobject_length(&frames), c.image->eh_frame_size);
        zzcrash_async_mobject_free(&frames);
    }
}

TEST_F(LoadedImages, FollowDlopenAndDlclose) {
    void* library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto version = reinterpret_cast<std::uint64_t>(dlsym(library, "zlibVersion"));
    // The library was opened after the fixture's refresh, so the list does not know it yet.
    EXPECT_EQ(imageAt(version), nullptr);
    zzcrash_elf_image_list_refresh(&list_);
    const Found found = lookUpElfSymbol(imageAt(version), version);
    EXPECT_EQ(found.error, ZZCRASH_ESUCCESS);
    EXPECT_EQ(found.name, "zlibVersion");
    // A second refresh with no change in the loader must not add another record for an image
    // already listed.
    zzcrash_elf_image_list_refresh(&list_);  // nothing changed: nothing added twice
    std::size_t count = 0;
    for (auto* image = zzcrash_async_image_list_next(&list_, nullptr); image;
         image = zzcrash_async_image_list_next(&list_, image))
        count += image->header_address == imageAt(version)->image.header_address;
    EXPECT_EQ(count, 1u);

    dlclose(library);
    Dl_info info{};
    // dlclose may leave the library mapped, for instance when something else holds it; dladdr
    // still resolving the address means it stayed, so the test cannot check removal.
    if (dladdr(reinterpret_cast<void*>(version), &info) != 0) GTEST_SKIP() << "libz stayed loaded";
    zzcrash_elf_image_list_refresh(&list_);
    EXPECT_EQ(imageAt(version), nullptr);
}

// A real crash: the handler names the faulting function with the records
// made before it, writing its start and name for the parent to check.
zzcrash_async_image_list* crashImages = nullptr;
int crashOutput = -1;

void nameFaultingFunction(int, siginfo_t*, void* context) {
    // The faulting program counter is taken from the saved x86-64 register state.
    const auto pc = static_cast<std::uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    // The lookup is bracketed by marking the list as being read, and the mark is cleared
    // afterwards.
    zzcrash_async_image_list_mark_reading(crashImages, true);
    const auto* image =
        reinterpret_cast<const zzcrash_async_elf_image*>(zzcrash_async_image_containing_address(crashImages, pc));
    struct Written {
        std::uint64_t start;
        char name[64];
    } written{};
    if (image)
        zzcrash_async_elf_symbol_at_pc(
            image, pc,
            [](std::uint64_t start, const char* name, void* out) {
                auto* w = static_cast<Written*>(out);
                w->start = start;
                std::strncpy(w->name, name, sizeof w->name - 1);
            },
            &written);
    zzcrash_async_image_list_mark_reading(crashImages, false);
    const ssize_t ignored = write(crashOutput, &written, sizeof written);
    static_cast<void>(ignored);
    // Exiting from the handler keeps the faulting store from running again and gives the parent
    // status 0 only when the handler ran.
    _exit(0);
}

TEST_F(LoadedImages, NameTheFunctionOfARealCrash) {
    const auto result = tessivar::testing::runForked(
        [this](int output) {
            crashImages = &list_;
            crashOutput = output;
            struct sigaction action {};
            action.sa_sigaction = nameFaultingFunction;
            action.sa_flags = SA_SIGINFO;
            sigemptyset(&action.sa_mask);
            sigaction(SIGSEGV, &action, nullptr);
            tessivar_elf_test_crash(nullptr);
            // Reached only if the null store did not fault, so status 1 marks a missing crash.
            return 1;
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(result.exitedWith(0)) << "wait status " << result.status;
    struct {
        std::uint64_t start;
        char name[64];
    } written{};
    // The handler writes exactly one struct, so any other length means it did not finish its
    // write.
    ASSERT_EQ(result.output.size(), sizeof written);
    std::memcpy(&written, result.output.data(), sizeof written);
    EXPECT_STREQ(written.name, "tessivar_elf_test_crash");
    EXPECT_EQ(written.start, reinterpret_cast<std::uint64_t>(&tessivar_elf_test_crash));
}

// A process out of descriptors (a leak) still reads its files in a crash: the
// open of the file spends the reserve kept for the crash.
TEST_F(LoadedImages, ReadTheFileOfAProcessOutOfDescriptorsWithTheReserve) {
    const auto address = reinterpret_cast<std::uint64_t>(&tessivarElfTestUnexported);
    const auto result = tessivar::testing::runForked(
        [&](int output) {
            // A small limit makes exhausting the table quick; status 2, 3 and 1 tell a failed
            // limit, a failed write and a failed lookup apart.
            const rlimit few{64, 64};
            if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 2;
            // The reserve is filled while descriptors are still free; the loop after it then takes
            // every remaining one.
            zzcrash_descriptor_reserve_fill();
            while (open("/dev/null", O_RDONLY) >= 0) {}
            // The function is not exported, so naming it needs the file's own symbol table, which
            // means opening the file with no descriptor left but the reserve.
            const Found found = lookUpElfSymbol(imageAt(address), address + 1);
            if (write(output, found.name.data(), found.name.size()) < 0) return 3;
            return found.error == ZZCRASH_ESUCCESS ? 0 : 1;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(result.exitedWith(0)) << "wait status " << result.status;
    // The expected name is the mangled one, with the anonymous namespace encoded in it.
    EXPECT_EQ(result.output, "_ZN12_GLOBAL__N_125tessivarElfTestUnexportedEi");
}

}  // namespace
