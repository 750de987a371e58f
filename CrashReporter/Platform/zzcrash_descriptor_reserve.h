#pragma once
#include <cerrno>

// Descriptors held back for a crash. A program that leaks descriptors until
// it has none left (EMFILE) is the program most likely to crash next, and its
// crash needs descriptors of its own: the report's file, the exception
// message's reply port, the thread list. A few descriptors, each on an empty
// memory file of its own (a pipe of its own where memory files are refused),
// so that none can be mistaken for a file the program opened, are kept from
// the end of the enable on; a crash that finds none free closes them all and
// asks again. One the program closed, or put a file
// of its own under, is forgotten, never closed, and made anew at the next
// fill. A program that never filled the reserve (never turned the reporter on)
// never gets one.

// Fills the reserve up to its size with what is free, making anew what is no
// longer its own; what cannot be had now is asked for again at the next fill.
// Async-signal-safe.
void zzcrash_descriptor_reserve_fill();

// zzcrash_descriptor_reserve_fill when the reserve was spent since the last
// fill; no system call otherwise (nor when it was never filled), so that every
// exception message and live report can ask.
// Async-signal-safe.
void zzcrash_descriptor_reserve_refill();

// Closes every descriptor of the reserve that is still its own; true when it
// held any. Async-signal-safe.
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
