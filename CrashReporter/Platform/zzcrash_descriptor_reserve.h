#pragma once
#include <cerrno>

// Descriptors held back for a crash. A program that leaks descriptors until
// it has none left (EMFILE) is the program most likely to crash next, and its
// crash needs descriptors of its own: the report's file, the exception
// message's reply port, the thread list. A few descriptors are kept open on
// /dev/null from the enable on; a crash that finds none free closes them all
// and asks again.

// Fills the reserve up to its size with what is free; what cannot be had now
// is asked for again at the next fill. Async-signal-safe.
void zzcrash_descriptor_reserve_fill();

// Closes every descriptor of the reserve; true when it held any.
// Async-signal-safe.
bool zzcrash_descriptor_reserve_spend();

// `open()` (anything answering a negative value with errno set on failure),
// asked again once the reserve is spent when it failed for want of a
// descriptor. Async-signal-safe when `open` is.
template <class Open>
int zzcrash_with_descriptor_room(Open&& open) {
    const int opened = open();
    if (opened >= 0 || (errno != EMFILE && errno != ENFILE) || !zzcrash_descriptor_reserve_spend()) return opened;
    return open();
}
