#pragma once
#include <signal.h>

// The second deliveries that the bridge's handler arranges for the program's
// handler (zzcrash_program_action.h), from the return of that handler until
// they come, so that the delivery that comes can tell itself from a signal
// that has just come. A thread may have one for each signal (a signal that
// came while the bridge's handler ran is handed over as well) and each path.
// Async-signal-safe.

// How a second delivery reaches the program's handler: by the signal itself
// again, or by the real-time signal of the deliveries on the thread's own
// stack.
enum class zzcrash_delivery_path : int { again, own_stack };

// Records one for the calling thread, with the siginfo of the signal it
// hands over. A slot is taken only from the return of a bridge's handler to
// the delivery it arranged, which the kernel makes before that thread runs
// on: a thread that finds them all taken waits for one to be given back.
void zzcrash_second_delivery_arrange(int signal, zzcrash_delivery_path path, const siginfo_t* info);

// Takes the calling thread's second delivery of `signal` by `path` off the
// record; false when it has none.
bool zzcrash_second_delivery_take(int signal, zzcrash_delivery_path path);

// Takes any one of the calling thread's second deliveries by `path` off the
// record, with its signal and siginfo; false when it has none.
bool zzcrash_second_delivery_take_any(zzcrash_delivery_path path, int* signal, siginfo_t* info);
