/*
 * Gives the crash writer a descriptor of the report folder: the one kept in the context while
 * fstat still shows the recorded device and inode, otherwise one found again by walking the
 * recorded path. The part above own_start is opened in one call that follows links; each later
 * name is opened without following links and kept only when usersAlone accepts it.
 */
#include "CrashReporter/Writer/Private/zzcrash_report_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC;

bool stillTheFolder(const zzcrash_crash_context* context) {
    struct stat folder {};
    return fstat(context->report_folder, &folder) == 0 && folder.st_dev == context->report_folder_device &&
           folder.st_ino == context->report_folder_inode;
}

// What the enable made of the reporter's own folders: this user's, 0700.
bool usersAlone(int fd) {
    struct stat folder {};
    return fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == geteuid() &&
           (folder.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

int openFolder(int parent, const char* name, int flags) {
    return zzcrash_with_descriptor_room([&] { return openat(parent, name, flags); });
}

// The folder `name` of the reporter's own in `parent`, which is closed.
int descend(int parent, const char* name) {
    const int fd = openFolder(parent, name, folderFlags | O_NOFOLLOW);
    close(parent);
    // A failed open passes its -1 through; an opened folder that fails the ownership test is
    // closed so nothing leaks.
    if (fd < 0 || usersAlone(fd)) return fd;
    close(fd);
    return -1;
}

int findAgain(const zzcrash_crash_context* context) {
    const char* path = context->report_folder_path;
    const std::size_t ownStart = context->report_folder_own_start;
    if (path[0] == '\0') return -1;
    // The folders above the reporter's own first, then each of its own by name.
    char name[PATH_MAX];
    std::memcpy(name, path, ownStart);
    name[ownStart] = '\0';
    int folder = openFolder(AT_FDCWD, name, folderFlags);
    // Stops at the first failure, because descend has already closed the parent.
    for (const char* next = path + ownStart; folder >= 0 && *next != '\0';) {
        const std::size_t length = std::strcspn(next, "/");
        std::memcpy(name, next, length);
        name[length] = '\0';
        if (length > 0) folder = descend(folder, name);
        // For "a//b", the names are "a", "" (skipped) and "b".
        next += next[length] == '/' ? length + 1 : length;
    }
    return folder;
}

}  // namespace

int zzcrash_report_folder_open(const zzcrash_crash_context* context, bool* found_again) {
    *found_again = !stillTheFolder(context);
    return *found_again ? findAgain(context) : context->report_folder;
}
