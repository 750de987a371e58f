#include "CrashReporter/Images/Private/zzcrash_loader_chain.h"

#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "CrashReporter/Async/Elf/zzcrash_async_elf_frame_sections.h"
#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"
#include "CrashReporter/Images/Private/zzcrash_loaded_object_header.h"
#include "CrashReporter/Images/Private/zzcrash_loader_record.h"

namespace {

constexpr std::size_t lateImageCapacity = 32;
constexpr std::size_t chainCapacity = 1024;
constexpr std::size_t pageSize = 4096;

// A record for an image first seen at crash time, with room for its path.
struct LateImage {
    zzcrash_async_elf_image record;
    char name[512];
};

// Static: the crash path allocates nothing. Only the thread that owns the
// report walks the chain, one crash at a time.
LateImage lateImages[lateImageCapacity];
std::atomic<std::size_t> lateImagesUsed{0};
// What one walk of the chains found, for the list to be brought up to date
// from without reading the chains a second time.
struct ChainObject {
    std::uint64_t bias;
    std::uint64_t name;     // the address of its path in the loader's memory
    std::uint64_t dynamic;  // where its dynamic section lies; 0 when it has none
};
ChainObject chainObjects[chainCapacity];
std::atomic<zzcrash_async_image_list*> preparedList{nullptr};
std::atomic<std::uint64_t> chainHead{0};

// The extended header the loader has kept since version 2, one per
// namespace: objects opened into another namespace are in another chain.
struct Namespace {
    r_debug chain;
    std::uint64_t next;
};

template <class Value>
bool readAt(std::uint64_t address, Value* out) {
    return zzcrash_async_task_copy(ZZCRASH_TASK_SELF, address, 0, out, sizeof *out) == ZZCRASH_ESUCCESS;
}

// A path in the loader's memory, cut to fit, read a page at a time: one read
// that crossed into an unmapped page would fail as a whole.
bool readName(std::uint64_t address, char* out, std::size_t capacity) {
    std::size_t length = 0;
    while (length + 1 < capacity) {
        const std::uint64_t at = address + length;
        const std::size_t chunk = std::min<std::size_t>(pageSize - at % pageSize, capacity - 1 - length);
        if (zzcrash_async_task_copy(ZZCRASH_TASK_SELF, at, 0, out + length, chunk) != ZZCRASH_ESUCCESS) return false;
        const void* end = std::memchr(out + length, '\0', chunk);
        if (end) return true;
        length += chunk;
    }
    out[length] = '\0';
    return true;
}

// Calls `visit` with each object of every namespace's chain; false when a
// chain is changing, or cannot be read to its end within the capacity.
template <class Visit>
bool eachLoadedObject(std::uint64_t head, Visit&& visit) {
    std::size_t seen = 0;
    for (std::uint64_t at = head; at;) {
        Namespace space{};
        if (!readAt(at, &space.chain) || space.chain.r_state != r_debug::RT_CONSISTENT) return false;
        for (auto object = reinterpret_cast<std::uint64_t>(space.chain.r_map); object; ++seen) {
            link_map entry{};
            if (seen == chainCapacity || !readAt(object, &entry)) return false;
            visit(entry);
            object = reinterpret_cast<std::uint64_t>(entry.l_next);
        }
        if (space.chain.r_version < 2) return true;
        if (!readAt(at + offsetof(Namespace, next), &space.next)) return false;
        at = space.next;
    }
    return true;
}

// Whether the listed image is the object of the chain: two objects linked
// to fixed addresses (a program that does not load anywhere, a library linked
// to a base of its own) both have a bias of 0, and only the dynamic section,
// which lies in the image, tells them apart.
bool isObject(const zzcrash_async_elf_image* image, const ChainObject& object) {
    if (image->bias != object.bias) return false;
    const std::uint64_t header = image->image.header_address;
    return object.dynamic == 0 || (object.dynamic >= header && object.dynamic - header < image->size);
}

bool inChains(const zzcrash_async_elf_image* image, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (isObject(image, chainObjects[i])) return true;
    }
    return false;
}

bool listed(zzcrash_async_image_list* list, const ChainObject& object) {
    for (auto* image = zzcrash_async_image_list_next(list, nullptr); image;
         image = zzcrash_async_image_list_next(list, image)) {
        if (isObject(reinterpret_cast<const zzcrash_async_elf_image*>(image), object)) return true;
    }
    return false;
}

void dropUnloaded(zzcrash_async_image_list* list, std::size_t count) {
    for (auto* image = zzcrash_async_image_list_next(list, nullptr); image;) {
        auto* next = zzcrash_async_image_list_next(list, image);
        const auto* elf = reinterpret_cast<const zzcrash_async_elf_image*>(image);
        if (!inChains(elf, count) && !zzcrash_async_image_list_try_remove(list, image->header_address)) return;
        image = next;
    }
}

// A shared object first met in the crash, read where the loader placed its
// header. The program (no name) was listed at enable.
void adopt(zzcrash_async_image_list* list, const ChainObject& object) {
    const std::size_t slot = lateImagesUsed.load(std::memory_order_relaxed);
    if (slot == lateImageCapacity) return;
    LateImage* late = &lateImages[slot];
    if (!readName(object.name, late->name, sizeof late->name) || !late->name[0]) return;
    const std::uint64_t header = zzcrash_loaded_object_header(object.bias, late->name);
    if (header == 0 || zzcrash_async_elf_image_read(&late->record, ZZCRASH_TASK_SELF, header) != ZZCRASH_ESUCCESS ||
        !isObject(&late->record, object))
        return;
    late->record.name = late->name;
    zzcrash_async_elf_find_frame_sections(&late->record);
    if (!zzcrash_async_image_list_adopt(list, &late->record.image)) {
        // The slot is taken again by the next library: its mapping goes now.
        zzcrash_async_elf_release_frame_sections(&late->record);
        return;
    }
    lateImagesUsed.store(slot + 1, std::memory_order_relaxed);
}

}  // namespace

bool zzcrash_loader_chain_prepare(zzcrash_async_image_list* list) {
    const std::uint64_t head = zzcrash_loader_record();
    if (head == 0) return false;
    zzcrash_async_image_list_reserve(list, lateImageCapacity);
    chainHead.store(head, std::memory_order_relaxed);
    preparedList.store(list, std::memory_order_release);
    return true;
}

bool zzcrash_loader_chain_is_prepared(const zzcrash_async_image_list* list) {
    return list && list == preparedList.load(std::memory_order_acquire);
}

void zzcrash_loader_chain_refresh(zzcrash_async_image_list* list) {
    if (!zzcrash_loader_chain_is_prepared(list)) return;
    const std::uint64_t head = chainHead.load(std::memory_order_relaxed);
    std::size_t count = 0;
    zzcrash_async_image_list_mark_reading(list, true);
    const bool read = eachLoadedObject(head, [&count](const link_map& entry) {
        chainObjects[count++] = {entry.l_addr, reinterpret_cast<std::uint64_t>(entry.l_name),
                                 reinterpret_cast<std::uint64_t>(entry.l_ld)};
    });
    if (read) {
        dropUnloaded(list, count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!listed(list, chainObjects[i])) adopt(list, chainObjects[i]);
        }
    }
    zzcrash_async_image_list_mark_reading(list, false);
}
