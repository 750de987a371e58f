/*
 * Packs a descriptor number into the high 32 bits and a fold of its file's device, inode and type
 * into the low 32, then checks that pair against fstat before handing the number back or closing
 * it.
 */
#include "CrashReporter/Platform/zzcrash_own_descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a descriptor is open on, folded: another file under the same
// number matches it only by a 32-bit accident.
std::uint32_t markOf(const struct stat& file) {
    std::uint64_t mark = static_cast<std::uint64_t>(file.st_ino) * 0x9E3779B97F4A7C15ULL;
    mark ^= (static_cast<std::uint64_t>(file.st_dev) + (file.st_mode & S_IFMT)) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<std::uint32_t>(mark ^ (mark >> 32));
}

int numberOf(zzcrash_own_descriptor held) { return static_cast<int>(held >> 32); }

}  // namespace

zzcrash_own_descriptor zzcrash_own_descriptor_of(int fd) {
    struct stat file {};
    if (fd < 0 || fstat(fd, &file) != 0) return ZZCRASH_OWN_DESCRIPTOR_NONE;
    // Descriptor 5 becomes 5 << 32 plus its mark.
    return static_cast<zzcrash_own_descriptor>(static_cast<std::uint32_t>(fd)) << 32 | markOf(file);
}

int zzcrash_own_descriptor_fd(zzcrash_own_descriptor held) {
    if (held == ZZCRASH_OWN_DESCRIPTOR_NONE) return -1;
    const int fd = numberOf(held);
    // Re-reads the file under that number now; another device, inode or type folds to another
    // mark, giving -1.
    return zzcrash_own_descriptor_of(fd) == held ? fd : -1;
}

bool zzcrash_own_descriptor_close(zzcrash_own_descriptor held) {
    const int fd = zzcrash_own_descriptor_fd(held);
    if (fd < 0) return false;
    close(fd);
    return true;
}
