#pragma once
#include "CrashReporter/Async/Frames/zzcrash_async_frame_cursor.h"

// The caller of a frame that keeps nothing on the stack above its return
// address: the word on top of its stack, when it points just past code of an
// image. What a call leaves there before the callee runs, and what a function
// that saves nothing keeps there all along (as debuggers take a function
// without unwind information or a frame pointer). Only the callee-saved
// registers and the stack pointer are known afterwards; error 3 without a
// stack pointer or a readable top, 2 when the word is no return address.
zzcrash_async_frame_error zzcrash_async_frame_read_stack_top(zzcrash_async_frame_cursor* cursor,
                                                             zzcrash_async_frame_unwound* caller);

// Whether an image of the list holds `address`, looked up under the list's
// reading mark.
bool zzcrash_async_frame_in_some_image(zzcrash_async_image_list* images, std::uint64_t address);
