#pragma once
#include <signal.h>

// The action a program had installed for a signal, as the fault bridge keeps
// it (zzcrash_program_action.h). A handler of the program's that installs
// itself again from inside itself, as handlers of one delivery and older
// programs do, may bring a new mask and new flags while other threads read
// the kept action on their way to that handler: a reader gets the old action
// or the new one, whole, and never waits for the writer, which may be the
// very thread it interrupted. Async-signal-safe.

// Keeps `action` for `signal`, 0 < signal < NSIG. Another writer of the same
// signal at that moment (another thread's handler installing itself too)
// keeps its own instead: false.
bool zzcrash_kept_action_store(int signal, const struct sigaction& action);

// The action kept for `signal`, 0 < signal < NSIG; zero-filled, the default
// action, until one is kept.
struct sigaction zzcrash_kept_action(int signal);
