/*
 * Keeps one shared open descriptor to a private folder. When a file that is neither a directory
 * nor a link sits at the path, it works from a sibling folder named with ".aside" instead. get
 * returns the cached descriptor or opens it once. current always reopens, and it keeps the cached
 * descriptor only while device and inode still match, so callers comparing the shared pointers see
 * a change. drop clears the cache, and lock_ guards held_ in each of these.
 */
#include "ZeraZov/Delivery/FileQueue/ZeraZovHeldFolder.h"

#include <sys/stat.h>

#include <cerrno>

namespace zerazov {
namespace {

// A failed fstat counts as a different folder, so the caller adopts the newly opened descriptor.
bool sameFolder(int a, int b) {
    struct stat first {};
    struct stat second {};
    if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A folder "queue" gets "queue.aside" under the same root.
platform::PrivateFolder besides(const platform::PrivateFolder& folder) {
    auto own = folder.own();
    own.replace_filename(own.filename().string() + ".aside");
    return {folder.root(), own};
}

platform::Result<platform::UniqueFd> openMade(const platform::PrivateFolder& folder, bool makeMissing) {
    auto opened = folder.open();
    // Only a missing folder with makeMissing set is made and opened again; success or any other
    // error returns the first result.
    if (opened.ok() || opened.failure().errorNumber() != ENOENT || !makeMissing) return opened;
    if (auto failed = folder.make(); failed.failed()) return platform::Failure(*failed, ENOENT);
    return folder.open();
}

}  // namespace

ZeraZovHeldFolder::ZeraZovHeldFolder(platform::PrivateFolder folder)
    : folder_(std::move(folder)), aside_(besides(folder_)) {}

platform::Result<ZeraZovHeldFolder::Descriptor> ZeraZovHeldFolder::get() const {
    std::lock_guard guard(lock_);
    if (held_) return held_;
    auto opened = openNow(false);
    if (opened.failed()) return opened.failure();
    held_ = std::make_shared<const platform::UniqueFd>(std::move(*opened));
    return held_;
}

platform::Result<ZeraZovHeldFolder::Descriptor> ZeraZovHeldFolder::current(bool makeMissing) const {
    auto opened = openNow(makeMissing);
    if (opened.failed()) return opened.failure();
    std::lock_guard guard(lock_);
    // The open runs outside the lock, and the swap is decided under it.
    if (held_ && sameFolder(held_->get(), opened->get())) return held_;
    held_ = std::make_shared<const platform::UniqueFd>(std::move(*opened));
    return held_;
}

void ZeraZovHeldFolder::drop() const {
    std::lock_guard guard(lock_);
    held_.reset();
}

platform::UniqueFd ZeraZovHeldFolder::asideApartFrom(const Descriptor& current) const {
    auto opened = aside_.open();
    // An empty descriptor means the aside folder could not be opened or is the very folder passed
    // in.
    if (opened.failed() || (current && sameFolder(opened->get(), current->get()))) return {};
    return std::move(*opened);
}

platform::Result<platform::UniqueFd> ZeraZovHeldFolder::openNow(bool makeMissing) const {
    auto opened = openMade(folder_, makeMissing);
    // The aside folder is tried only when a plain file blocks the path. If it fails too, the first
    // failure is returned.
    if (opened.ok() || !fileAtThePath()) return opened;
    auto aside = openMade(aside_, makeMissing);
    return aside.failed() ? std::move(opened) : std::move(aside);
}

bool ZeraZovHeldFolder::fileAtThePath() const {
    struct stat info {};
    return ::lstat(folder_.path().c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

}  // namespace zerazov
