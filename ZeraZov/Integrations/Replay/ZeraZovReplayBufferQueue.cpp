/*
 * Keeps replay buffers as files in a private folder. Each file is named by a fresh version 7 UUID,
 * and an in-memory list holds the names in the order they were added. add writes the file before
 * it records the name. takeAll swaps the list out under the lock and then reads and deletes every
 * file, and resetBufferFolder wipes and recreates the folder. itemsLock_ guards only the name
 * list; file work runs outside it.
 */
#include "ZeraZov/Integrations/Replay/ZeraZovReplayBufferQueue.h"

#include <utility>

#include "ZeraZov/Core/Identity/TimeBasedEpochGenerator.h"
#include "ZeraZov/Core/Utilities/ZeraZovDebugLog.h"

namespace zerazov {

// items_ is built from the folder held by queue_, so items_ must be declared after queue_.
ZeraZovReplayBufferQueue::ZeraZovReplayBufferQueue(platform::PrivateFolder folder)
    : queue_(std::move(folder)), items_(namesInFolder(queue_)) {}

std::vector<std::string> ZeraZovReplayBufferQueue::namesInFolder(const ZeraZovQueueFolder& folder) {
    // A folder that is not there yet simply holds nothing.
    return folder.namesOldestFirst().valueOr({});
}

void ZeraZovReplayBufferQueue::resetBufferFolder() {
    // Failures to remove or to create the folder are only logged; the name list is cleared either
    // way.
    if (const auto error = queue_.removeWhole(); error.failed())
        ZeraZovDebugLog::write("Could not empty replay buffer folder " + *error);
    if (const auto error = queue_.create(); error.failed())
        ZeraZovDebugLog::write("Error trying to create replay buffer folder " + *error);
    std::lock_guard guard(itemsLock_);
    items_.clear();
}

bool ZeraZovReplayBufferQueue::add(const std::string& bytes) {
    auto name = TimeBasedEpochGenerator::shared().v7().uuidString();
    // The buffer is emptied at every start, so no write here waits for the disk.
    if (const auto error = queue_.write(name, bytes); error.failed()) {
        ZeraZovDebugLog::write("Could not write replay buffer file " + *error);
        return false;
    }
    // A name is recorded only after its write succeeds, so a failed write never leaves a name in
    // the list.
    std::lock_guard guard(itemsLock_);
    items_.push_back(std::move(name));
    return true;
}

std::vector<std::string> ZeraZovReplayBufferQueue::takeAll() {
    std::vector<std::string> names;
    {
        std::lock_guard guard(itemsLock_);
        // The swap leaves items_ empty at once, so adds that arrive during the reads below go to
        // the next takeAll.
        names.swap(items_);
    }
    std::vector<std::string> stored;
    for (const auto& name : names) {
        if (auto read = queue_.read(name); read.ok()) {
            stored.push_back(std::move(*read));
        } else {
            ZeraZovDebugLog::write("Dropping replay buffer file " + name +
                                   " that could not be read: " + *read.failure());
        }
        // Every taken file is removed whether or not it could be read, so an unreadable file is
        // dropped rather than retried.
        queue_.remove(name);
    }
    return stored;
}

std::size_t ZeraZovReplayBufferQueue::depth() const {
    std::lock_guard guard(itemsLock_);
    return items_.size();
}

std::vector<std::string> ZeraZovReplayBufferQueue::items() const {
    std::lock_guard guard(itemsLock_);
    return items_;
}

}  // namespace zerazov
