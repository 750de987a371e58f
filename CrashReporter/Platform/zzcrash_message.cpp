#include "CrashReporter/Platform/zzcrash_message.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "CrashReporter/Platform/Private/zzcrash_monotonic_clock.h"
#include "CrashReporter/Platform/Private/zzcrash_port_changes.h"
#include "CrashReporter/Platform/Private/zzcrash_port_slot.h"

namespace {

// The ports a receive takes from (the port itself, or a set's members) that
// may hold a message.
struct Waited {
    int fds[ZZCRASH_PORT_CAPACITY];
    zzcrash_port_slot* ports[ZZCRASH_PORT_CAPACITY];
    std::uint32_t count = 0;
};

void gather(zzcrash_port_t name, bool isSet, Waited* waited) {
    zzcrash_port_slot* table = zzcrash_port_table();
    for (std::uint32_t i = 0; i < ZZCRASH_PORT_CAPACITY; ++i) {
        zzcrash_port_slot& slot = table[i];
        if (slot.kind.load() != ZZCRASH_PORT_KIND_PORT || slot.queued.load() == 0) continue;
        if (isSet ? slot.set.load() != name : zzcrash_port_name_of(&slot) != name) continue;
        const int fd = zzcrash_port_receive_fd(&slot);
        if (fd < 0) continue;
        waited->fds[waited->count] = fd;
        waited->ports[waited->count++] = &slot;
    }
}

// What the sender gave becomes what the receiver holds: a right made for the
// message is a right carried by it.
std::uint32_t carried(std::uint32_t disposition) {
    if (disposition == ZZCRASH_MSG_TYPE_COPY_SEND || disposition == ZZCRASH_MSG_TYPE_MAKE_SEND)
        return ZZCRASH_MSG_TYPE_MOVE_SEND;
    if (disposition == ZZCRASH_MSG_TYPE_MAKE_SEND_ONCE) return ZZCRASH_MSG_TYPE_MOVE_SEND_ONCE;
    return disposition;
}

void turnAround(zzcrash_msg_header* header, zzcrash_port_t arrivedOn, std::uint32_t size) {
    const zzcrash_port_t reply = header->local_port;
    const std::uint32_t bits = header->bits;
    header->bits = (bits & ZZCRASH_MSGH_BITS_COMPLEX) |
                   zzcrash_msgh_bits(carried(zzcrash_msgh_bits_local(bits)), carried(zzcrash_msgh_bits_remote(bits)));
    header->remote_port = reply;
    header->local_port = arrivedOn;
    header->size = size;
}

// One message from a port, when one is there (another receiver may have been
// quicker): `taken` says whether it was.
zzcrash_kern_return_t takeFrom(int fd, zzcrash_port_slot* port, zzcrash_msg_header* buffer, std::uint32_t size,
                               std::uint32_t* needed, bool* taken) {
    *taken = false;
    const ssize_t length = recv(fd, buffer, size, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (length < static_cast<ssize_t>(sizeof(zzcrash_msg_header))) return ZZCRASH_KERN_SUCCESS;
    if (static_cast<std::size_t>(length) > size) {
        if (needed) *needed = static_cast<std::uint32_t>(length);
        return ZZCRASH_MACH_RCV_TOO_LARGE;
    }
    if (recv(fd, buffer, size, MSG_DONTWAIT) != length) return ZZCRASH_KERN_SUCCESS;
    port->queued.fetch_sub(1);
    turnAround(buffer, zzcrash_port_name_of(port), static_cast<std::uint32_t>(length));
    *taken = true;
    return ZZCRASH_KERN_SUCCESS;
}

// The receiver now holds the answer right of the message it took.
void holdAnswer(zzcrash_port_slot* receivedOn, const zzcrash_msg_header* message) {
    if (zzcrash_msgh_bits_remote(message->bits) != ZZCRASH_MSG_TYPE_MOVE_SEND_ONCE) return;
    zzcrash_port_slot* reply = zzcrash_port_slot_of(message->remote_port, ZZCRASH_PORT_KIND_PORT);
    if (!reply) return;
    reply->answer_owed.store(1);
    receivedOn->in_hand.store(message->remote_port);
}

// A receiver that receives again has done with the message it held, answered
// or not: no answer is owed for it any more.
void releaseHeldAnswer(zzcrash_port_slot* receivedOn) {
    const zzcrash_port_t held = receivedOn->in_hand.exchange(ZZCRASH_PORT_NULL);
    if (zzcrash_port_slot* reply = zzcrash_port_slot_of(held, ZZCRASH_PORT_KIND_PORT)) reply->answer_owed.store(0);
}

// A receive whose first wait watches for a message `watch_ns` at most
// before it sleeps (zzcrash_port_watch_change); 0: it sleeps at once.
zzcrash_kern_return_t receiveWatching(zzcrash_port_t name, zzcrash_msg_header* buffer, std::uint32_t size,
                                      std::int64_t timeout_ms, std::uint32_t* needed, std::int64_t watch_ns) {
    zzcrash_port_slot* set = zzcrash_port_slot_of(name, ZZCRASH_PORT_KIND_SET);
    zzcrash_port_slot* port = set ? nullptr : zzcrash_port_slot_of(name, ZZCRASH_PORT_KIND_PORT);
    if (!set && !port) return ZZCRASH_MACH_RCV_INVALID_NAME;
    zzcrash_port_slot* receivedOn = set ? set : port;
    receivedOn->receiver.store(gettid());
    releaseHeldAnswer(receivedOn);
    const int savedErrno = errno;
    const std::int64_t deadline = timeout_ms < 0 ? -1 : zzcrash_monotonic_ms() + timeout_ms;
    for (;;) {
        // Read before the ports are looked at: a message sent after the look
        // has changed it, and the wait below does not sleep.
        const std::uint32_t seen = zzcrash_port_changes();
        Waited waited;
        gather(name, set != nullptr, &waited);
        for (std::uint32_t i = 0; i < waited.count; ++i) {
            bool taken = false;
            const zzcrash_kern_return_t result = takeFrom(waited.fds[i], waited.ports[i], buffer, size, needed, &taken);
            if (result != ZZCRASH_KERN_SUCCESS || taken) {
                if (taken) holdAnswer(receivedOn, buffer);
                errno = savedErrno;
                return result;
            }
        }
        const std::int64_t remaining = deadline < 0 ? -1 : std::max<std::int64_t>(deadline - zzcrash_monotonic_ms(), 0);
        if (remaining == 0) break;
        if (watch_ns > 0) {
            const std::int64_t watch = std::exchange(watch_ns, 0);
            zzcrash_port_watch_change(seen, remaining < 0 ? watch : std::min(watch, remaining * 1'000'000));
            continue;
        }
        zzcrash_port_await_change(seen, remaining);
    }
    errno = savedErrno;
    return ZZCRASH_MACH_RCV_TIMED_OUT;
}

}  // namespace

zzcrash_kern_return_t zzcrash_msg_send(const zzcrash_msg_header* message) {
    if (message->size < sizeof(zzcrash_msg_header)) return ZZCRASH_MACH_SEND_MSG_TOO_SMALL;
    if (message->size > ZZCRASH_MSG_SIZE_MAX) return ZZCRASH_MACH_SEND_TOO_LARGE;
    zzcrash_port_slot* port = zzcrash_port_slot_of(message->remote_port, ZZCRASH_PORT_KIND_PORT);
    if (!port) return ZZCRASH_MACH_SEND_INVALID_DEST;
    // An answer through the send-once right a request carried.
    if (zzcrash_msgh_bits_remote(message->bits) == ZZCRASH_MSG_TYPE_MOVE_SEND_ONCE) port->answer_owed.store(0);
    const int fd = zzcrash_port_send_fd(port);
    if (fd < 0) return ZZCRASH_MACH_SEND_INVALID_DEST;
    port->queued.fetch_add(1);
    ssize_t sent;
    do {
        sent = send(fd, message, message->size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(message->size)) {
        port->queued.fetch_sub(1);
        return ZZCRASH_MACH_SEND_INVALID_DEST;
    }
    zzcrash_port_changed();
    return ZZCRASH_KERN_SUCCESS;
}

zzcrash_kern_return_t zzcrash_msg_receive(zzcrash_port_t name, zzcrash_msg_header* buffer, std::uint32_t size,
                                          std::int64_t timeout_ms, std::uint32_t* needed) {
    return receiveWatching(name, buffer, size, timeout_ms, needed, 0);
}

zzcrash_kern_return_t zzcrash_msg_receive_answer(zzcrash_port_t reply, zzcrash_msg_header* buffer, std::uint32_t size,
                                                 std::int64_t timeout_ms) {
    return receiveWatching(reply, buffer, size, timeout_ms, nullptr, ZZCRASH_MSG_ANSWER_WATCH_NS);
}
