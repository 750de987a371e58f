// The return-address frame reader: a frame stopped at a pc no code was ever
// run at (a call through a null or stale function pointer, a jump into
// unmapped or non-executable memory) still has its caller's return address on
// top of the stack, which the call pushed, as debuggers take it.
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

bool inSomeImage(zzcrash_async_image_list* images, std::uint64_t address) {
    zzcrash_async_image_list_mark_reading(images, true);
    const bool found = zzcrash_async_image_containing_address(images, address) != nullptr;
    zzcrash_async_image_list_mark_reading(images, false);
    return found;
}

}  // namespace

zzcrash_async_frame_error zzcrash_async_frame_read_return_address(zzcrash_async_frame_cursor* cursor,
                                                                  zzcrash_async_frame_unwound* caller) {
    const zzcrash_async_thread_state* frame = &cursor->frame;
    if (!cursor->frame_pc_exact || !zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_IP) ||
        !zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_SP))
        return ZZCRASH_FRAME_EBADFRAME;
    const std::uint64_t pc = zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_IP);
    if (!faultedFetchingPc(cursor, pc) && inSomeImage(cursor->image_list, pc)) return ZZCRASH_FRAME_ENOTSUP;
    const std::uint64_t sp = zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_SP);
    const std::uint64_t width = zzcrash_async_thread_state_register_width(frame);
    std::uint64_t returnAddress = 0;
    if (zzcrash_async_memory_window_read(&cursor->memory, &zzcrash_async_byteorder_direct, sp, 0, width,
                                         &returnAddress) != ZZCRASH_ESUCCESS)
        return ZZCRASH_FRAME_EBADFRAME;
    // A word that points into no image's code is no return address.
    if (returnAddress == 0 || !inSomeImage(cursor->image_list, returnAddress - 1)) return ZZCRASH_FRAME_ENOFRAME;
    // Nothing ran since the call: the caller's callee-saved registers are
    // those of this frame, and its stack is this one less the return address.
    caller->state = *frame;
    zzcrash_async_thread_state_clear_caller_saved(&caller->state);
    zzcrash_async_thread_state_set_reg(&caller->state, ZZCRASH_REG_SP, sp + width);
    zzcrash_async_thread_state_set_reg(&caller->state, ZZCRASH_REG_IP, returnAddress);
    caller->pc_exact = false;
    return ZZCRASH_FRAME_ESUCCESS;
}
