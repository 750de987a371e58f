// The return-address frame reader: a frame stopped at a pc no code was ever
// run at (a call through a null or stale function pointer, a jump into
// unmapped or non-executable memory) still has its caller's return address on
// top of the stack, which the call pushed, as debuggers take it.
#include "CrashReporter/Async/Frames/Private/zzcrash_async_frame_stack_top.h"
#include "CrashReporter/Async/Frames/zzcrash_async_frame_cursor.h"

namespace {

// The page-fault trap and the error code's bit that says the fault was an
// instruction fetch.
constexpr std::uint16_t pageFaultTrap = 14;
constexpr std::uint32_t instructionFetch = 1u << 4;

// The first frame faulted fetching the instruction at its pc: it never ran.
bool faultedFetchingPc(const zzcrash_async_frame_cursor* cursor, std::uint64_t pc) {
    if (cursor->depth != 1 || zzcrash_async_thread_state_register_width(&cursor->frame) != 8) return false;
    const zzcrash_x86_exception_state64& fault = cursor->frame.exception_state.ues.es64;
    return fault.trapno == pageFaultTrap && (fault.err & instructionFetch) != 0 && fault.faultvaddr == pc;
}

}  // namespace

zzcrash_async_frame_error zzcrash_async_frame_read_return_address(zzcrash_async_frame_cursor* cursor,
                                                                  zzcrash_async_frame_unwound* caller) {
    const zzcrash_async_thread_state* frame = &cursor->frame;
    if (!cursor->frame_pc_exact || !zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_IP) ||
        !zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_SP))
        return ZZCRASH_FRAME_EBADFRAME;
    const std::uint64_t pc = zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_IP);
    if (!faultedFetchingPc(cursor, pc) && zzcrash_async_frame_in_some_image(cursor->image_list, pc))
        return ZZCRASH_FRAME_ENOTSUP;
    return zzcrash_async_frame_read_stack_top(cursor, caller);
}
