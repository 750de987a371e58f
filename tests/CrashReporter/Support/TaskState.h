#pragma once
#include <sys/types.h>

namespace tessivar::testing {

// The kernel's state letter of a thread of this process or of a process
// (/proc/<id>/stat): 'R' running or ready to run, 'S' asleep in a wait, 'Z'
// ended and not yet reaped; '?' when there is no such task. What a test reads
// to know that a thread stands still, or that a process never waited, without
// a sleep: a thread that computes is never seen asleep.
char taskState(pid_t id);

}  // namespace tessivar::testing
