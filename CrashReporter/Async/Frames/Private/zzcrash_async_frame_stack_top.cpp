#include "CrashReporter/Async/Frames/Private/zzcrash_async_frame_stack_top.h"

bool zzcrash_async_frame_in_some_image(zzcrash_async_image_list* images, std::uint64_t address) {
    zzcrash_async_image_list_mark_reading(images, true);
    const bool found = zzcrash_async_image_containing_address(images, address) != nullptr;
    zzcrash_async_image_list_mark_reading(images, false);
    return found;
}

zzcrash_async_frame_error zzcrash_async_frame_read_stack_top(zzcrash_async_frame_cursor* cursor,
                                                             zzcrash_async_frame_unwound* caller) {
    const zzcrash_async_thread_state* frame = &cursor->frame;
    if (!zzcrash_async_thread_state_has_reg(frame, ZZCRASH_REG_SP)) return ZZCRASH_FRAME_EBADFRAME;
    const std::uint64_t sp = zzcrash_async_thread_state_get_reg(frame, ZZCRASH_REG_SP);
    const std::uint64_t width = zzcrash_async_thread_state_register_width(frame);
    std::uint64_t returnAddress = 0;
    if (zzcrash_async_memory_window_read(&cursor->memory, &zzcrash_async_byteorder_direct, sp, 0, width,
                                         &returnAddress) != ZZCRASH_ESUCCESS)
        return ZZCRASH_FRAME_EBADFRAME;
    // A word that points into no image's code is no return address.
    if (returnAddress == 0 || !zzcrash_async_frame_in_some_image(cursor->image_list, returnAddress - 1))
        return ZZCRASH_FRAME_ENOFRAME;
    // Nothing was saved above the return address: the caller's callee-saved
    // registers are those of this frame, and its stack is this one less the
    // return address.
    caller->state = *frame;
    zzcrash_async_thread_state_clear_caller_saved(&caller->state);
    zzcrash_async_thread_state_set_reg(&caller->state, ZZCRASH_REG_SP, sp + width);
    zzcrash_async_thread_state_set_reg(&caller->state, ZZCRASH_REG_IP, returnAddress);
    caller->pc_exact = false;
    return ZZCRASH_FRAME_ESUCCESS;
}
