#include "CrashReporter/Platform/zzcrash_memory_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"
#include "CrashReporter/Platform/zzcrash_memory_read.h"

namespace {

// The list read a character at a time: only each line's leading
// "start-end" (in hex) counts, so a line of any length needs no buffer.
struct Scan {
    std::uint64_t address;
    std::uint64_t range[2];
    int field;   // 0: the start, 1: the end, 2: the rest of the line
    bool found;  // range holds the address
    bool over;   // found, or a mapping starts past the address: the list is sorted
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void endRange(Scan* scan) {
    scan->field = 2;
    if (scan->range[0] > scan->address) scan->over = true;
    if (scan->range[0] <= scan->address && scan->address < scan->range[1]) scan->found = scan->over = true;
}

void feed(Scan* scan, char c) {
    if (c == '\n') {
        scan->field = 0;
        scan->range[0] = scan->range[1] = 0;
        return;
    }
    if (scan->field == 2) return;
    const int digit = hexDigit(c);
    if (digit >= 0) {
        scan->range[scan->field] = scan->range[scan->field] << 4 | static_cast<std::uint64_t>(digit);
        return;
    }
    if (c == '-' && scan->field == 0) {
        scan->field = 1;
        return;
    }
    endRange(scan);
}

// Whether every page of [start, start + length) is mapped, the range asked
// for a run of pages at a time.
bool mappedWhole(std::uint64_t start, std::uint64_t length) {
    unsigned char residency[256];
    const std::uint64_t run = sizeof residency * zzcrash_page_size();
    for (std::uint64_t done = 0; done < length; done += run) {
        if (mincore(reinterpret_cast<void*>(start + done), std::min(run, length - done), residency) != 0) return false;
    }
    return true;
}

}  // namespace

zzcrash_memory_mapping_answer zzcrash_memory_mapping_holding(std::uint64_t address, std::uint64_t* start,
                                                             std::uint64_t* end) {
    const int savedErrno = errno;
    const int fd = zzcrash_with_descriptor_room([] { return open("/proc/self/maps", O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
        errno = savedErrno;
        return ZZCRASH_MAPPING_UNKNOWN;
    }
    Scan scan{address, {0, 0}, 0, false, false};
    char buffer[2048];
    ssize_t length = 0;
    while (!scan.over) {
        length = read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        for (ssize_t i = 0; i < length && !scan.over; ++i) feed(&scan, buffer[i]);
    }
    close(fd);
    errno = savedErrno;
    if (!scan.found) return length < 0 ? ZZCRASH_MAPPING_UNKNOWN : ZZCRASH_MAPPING_NONE;
    *start = scan.range[0];
    *end = scan.range[1];
    return ZZCRASH_MAPPING_FOUND;
}

// A search over the count of pages mapped whole from the first: a run with a
// hole in it has one in every longer run too.
std::uint64_t zzcrash_memory_mapped_end(std::uint64_t address, std::uint64_t reach) {
    const int savedErrno = errno;
    const std::uint64_t page = zzcrash_page_size();
    const std::uint64_t first = address - address % page;
    std::uint64_t mapped = 0;
    std::uint64_t most = std::min(reach, UINT64_MAX - first) / page;
    while (mapped < most) {
        const std::uint64_t middle = mapped + (most - mapped + 1) / 2;
        if (mappedWhole(first, middle * page))
            mapped = middle;
        else
            most = middle - 1;
    }
    errno = savedErrno;
    return first + mapped * page;
}
