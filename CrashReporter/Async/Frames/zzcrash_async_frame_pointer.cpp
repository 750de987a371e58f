// The frame-pointer frame reader: the last resort, for code without unwind
// tables that keeps a frame-pointer chain.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "CrashReporter/Async/Frames/Private/zzcrash_async_frame_stack_top.h"
#include "CrashReporter/Async/Frames/zzcrash_async_frame_cursor.h"
#include "CrashReporter/Platform/zzcrash_memory_mapping.h"

namespace {

// How far a stack may reach without a limit on its size: the usual limit.
constexpr std::uint64_t unlimitedStackReach = 8 << 20;

// How far above its stack pointer a frame of a stack may lie: the stack size
// limit, which the main thread may grow to and threads are given by default.
std::uint64_t stackReach() {
    rlimit limit{};
    if (syscall(SYS_prlimit64, 0, RLIMIT_STACK, nullptr, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimitedStackReach;
    return limit.rlim_cur;
}

// Whether the cursor knows the stack the frame is on: the mapping its stack
// pointer lies in, or where the mappings cannot be read, the memory mapped
// without a hole above it within the reach of a stack (every stack the walker
// meets grows down); for a frame without a stack pointer (the chain gave it),
// the stack of the frame before.
bool knowsTheStack(zzcrash_async_frame_cursor* cursor) {
    const zzcrash_async_thread_state* frame = &cursor->frame;
    if (!zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_SP)) return cursor->stack_end != 0;
    const std::uint64_t sp = zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_SP);
    if (sp >= cursor->stack_start && sp < cursor->stack_end) return true;
    switch (cursor->mappings(sp, &cursor->stack_start, &cursor->stack_end)) {
    case ZZCRASH_MAPPING_FOUND: return true;
    case ZZCRASH_MAPPING_UNKNOWN:
        cursor->stack_start = sp;
        cursor->stack_end = zzcrash_memory_mapped_end(sp, stackReach());
        return true;
    case ZZCRASH_MAPPING_NONE: break;
    }
    cursor->stack_start = cursor->stack_end = 0;
    return false;
}

// A frame record of `size` bytes at `fp` lies in the frame's stack, at or
// above its stack pointer (below it on a stack that grows up).
bool onTheStack(zzcrash_async_frame_cursor* cursor, std::uint64_t fp, std::uint64_t size) {
    if (!knowsTheStack(cursor)) return false;
    const zzcrash_async_thread_state* frame = &cursor->frame;
    if (zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_SP)) {
        const std::uint64_t sp = zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_SP);
        const bool down = zzcrash_async_thread_state_stack_growth(frame) == 2;
        if (down ? fp < sp : fp > sp) return false;
    }
    return fp >= cursor->stack_start && cursor->stack_end - cursor->stack_start >= size &&
           fp <= cursor->stack_end - size;
}

}  // namespace

zzcrash_async_frame_error zzcrash_async_frame_read_frame_pointer(zzcrash_async_frame_cursor* cursor,
                                                                 zzcrash_async_frame_unwound* caller) {
    const zzcrash_async_thread_state* frame = &cursor->frame;
    if (!zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_FP)) return ZZCRASH_FRAME_EBADFRAME;
    const std::uint64_t fp = zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_FP);
    if (fp == 0) return ZZCRASH_FRAME_ENOFRAME;
    const std::uint64_t width = zzcrash_async_thread_state_register_width(frame);
    if (!onTheStack(cursor, fp, 2 * width)) return zzcrash_async_frame_read_stack_top(cursor, caller);
    // Each caller's frame lies further up a stack that grows down (and down
    // one that grows up): a chain that turns back is corrupt, and following
    // it could go round for ever.
    const zzcrash_async_thread_state* previous = cursor->depth > 1 ? &cursor->prev_frame : nullptr;
    if (previous && zzcrash_async_thread_state_has_reg(previous, ZZCRASH_REG_FP)) {
        const std::uint64_t previousFp = zzcrash_async_thread_state_get_reg(previous, ZZCRASH_REG_FP);
        const bool down = zzcrash_async_thread_state_stack_growth(frame) == 2;
        if (down ? fp < previousFp : fp > previousFp) return ZZCRASH_FRAME_EBADFRAME;
    }
    std::uint64_t words[2] = {};
    if (zzcrash_async_memory_window_read(&cursor->memory, &zzcrash_async_byteorder_direct, fp, 0, width, &words[0]) !=
            ZZCRASH_ESUCCESS ||
        zzcrash_async_memory_window_read(&cursor->memory, &zzcrash_async_byteorder_direct, fp,
                                         static_cast<std::int64_t>(width), width, &words[1]) != ZZCRASH_ESUCCESS)
        return ZZCRASH_FRAME_EBADFRAME;
    // A record that names itself as its caller's gives this frame back for
    // ever: the chain has to move up.
    if (words[0] == fp && words[1] == zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_IP))
        return ZZCRASH_FRAME_EBADFRAME;
    caller->state = *frame;
    zzcrash_async_thread_state_clear_all(&caller->state);
    zzcrash_async_thread_state_set_reg(&caller->state, ZZCRASH_REG_FP, words[0]);
    zzcrash_async_thread_state_set_reg(&caller->state, ZZCRASH_REG_IP, words[1]);
    // The record was pushed right after the call pushed the return address:
    // the caller's stack pointer, once the call returns, is just above it.
    // With it, a caller that has unwind information is read by that again.
    if (zzcrash_async_thread_state_stack_growth(frame) == 2)
        zzcrash_async_thread_state_set_reg(&caller->state, ZZCRASH_REG_SP, fp + 2 * width);
    caller->pc_exact = false;
    return ZZCRASH_FRAME_ESUCCESS;
}
