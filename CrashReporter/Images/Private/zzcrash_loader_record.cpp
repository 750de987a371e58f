/*
 * Finds the loader's r_debug: the kernel's AT_PHDR locates the program's headers, dl_iterate_phdr
 * supplies the matching object's load bias, and the dynamic section is then scanned with checked
 * copies for a non-zero DT_DEBUG, with _r_debug as the fallback.
 */
#include "CrashReporter/Images/Private/zzcrash_loader_record.h"

#include <sys/auxv.h>

#include "CrashReporter/Async/zzcrash_async_task.h"

namespace {

const ElfW(Phdr) * dynamicSegment(const ElfW(Phdr) * headers, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (headers[i].p_type == PT_DYNAMIC) return &headers[i];
    }
    return nullptr;
}

struct Program {
    std::uint64_t headers;  // where the kernel mapped them (AT_PHDR)
    std::uint64_t record;
};

int recordOfProgram(dl_phdr_info* info, std::size_t, void* data) {
    auto* program = static_cast<Program*>(data);
    // Returning 1 stops dl_iterate_phdr at the first object whose headers sit at the kernel's
    // address.
    if (reinterpret_cast<std::uint64_t>(info->dlpi_phdr) != program->headers) return 0;
    program->record = zzcrash_loader_record_from(info->dlpi_phdr, info->dlpi_phnum, info->dlpi_addr);
    return 1;
}

}  // namespace

std::uint64_t zzcrash_loader_record_from(const ElfW(Phdr) * headers, std::size_t count, std::uint64_t bias) {
    const ElfW(Phdr)* dynamic = dynamicSegment(headers, count);
    const auto fallback = reinterpret_cast<std::uint64_t>(&_r_debug);
    if (!dynamic) return fallback;
    const std::uint64_t start = bias + dynamic->p_vaddr;
    // With 16-byte entries, a 0x1f0-byte section gives at most 31 reads.
    for (std::uint64_t i = 0; i < dynamic->p_memsz / sizeof(ElfW(Dyn)); ++i) {
        ElfW(Dyn) entry{};
        if (zzcrash_async_task_copy(ZZCRASH_TASK_SELF, start + i * sizeof entry, 0, &entry, sizeof entry) !=
            ZZCRASH_ESUCCESS)
            return 0;
        if (entry.d_tag == DT_NULL) break;
        // A DT_DEBUG still 0 is skipped, so an empty one ends in the fallback.
        if (entry.d_tag == DT_DEBUG && entry.d_un.d_ptr) return entry.d_un.d_ptr;
    }
    return fallback;
}

std::uint64_t zzcrash_loader_record() {
    Program program{getauxval(AT_PHDR), 0};
    // getauxval answers 0 when the kernel passed no AT_PHDR.
    if (program.headers == 0) return 0;
    dl_iterate_phdr(recordOfProgram, &program);
    return program.record;
}
