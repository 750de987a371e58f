#pragma once
#include "CrashReporter/Writer/zzcrash_crash_context.h"

// The report's folder at crash time. The descriptor the enable opened serves
// while it is still open on that folder. A program may have closed it since (a
// daemon closes every descriptor above 2 before it serves) or put a file of its
// own under its number, which is never written into: the folder is then found
// again at the path the enable recorded, as the enable found it, the folders
// above the reporter's own followed when links, each of its own opened without
// following a link and taken only when it is a folder of this user's alone.
// Nothing is made: a folder gone since the enable leaves the crash unreported.

// A descriptor of the folder, -1 when there is none; `*found_again` says that
// it was opened here, for the caller to close. Async-signal-safe, allocates
// nothing.
int zzcrash_report_folder_open(const zzcrash_crash_context* context, bool* found_again);
