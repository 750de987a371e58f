/*
 * Walks one thread's stack. Init copies the starting registers into the cursor, and each step asks
 * a list of frame readers in turn for the caller of the current frame. On success the step moves
 * the current frame into prev_frame and the caller into frame. The first step yields the starting
 * frame unchanged; later steps end with error 2 once a caller has no pc or one in the first page.
 * Register queries read the current frame, and free releases the unwind sections the readers kept
 * mapped, so it belongs after the last step.
 */
#include "CrashReporter/Async/Frames/zzcrash_async_frame_cursor.h"

#include <iterator>

namespace {

// A caller's pc in the first page is no code: the end of the stack.
constexpr std::uint64_t lowestCode = 0x1000;

// Order matters: step takes the first reader that succeeds, so table-driven unwinding is tried
// before the return-address and frame-pointer guesses, and when all four fail next answers the
// frame-pointer reader's code.
const zzcrash_async_frame_reader defaultReaders[] = {
    zzcrash_async_frame_read_compact_unwind,
    zzcrash_async_frame_read_dwarf,
    zzcrash_async_frame_read_return_address,
    zzcrash_async_frame_read_frame_pointer,
};

}  // namespace

const char* zzcrash_async_frame_error_text(int code) {
    switch (code) {
    case ZZCRASH_FRAME_ESUCCESS: return "No error";
    case ZZCRASH_FRAME_EUNKNOWN: return "Unknown error";
    case ZZCRASH_FRAME_ENOFRAME: return "No frames are available";
    case ZZCRASH_FRAME_EBADFRAME: return "Corrupted frame";
    case ZZCRASH_FRAME_ENOTSUP: return "Operation not supported";
    case ZZCRASH_FRAME_EINVAL: return "Invalid argument";
    case ZZCRASH_FRAME_EINTERNAL: return "Internal error";
    case ZZCRASH_FRAME_EBADREG: return "Invalid register";
    default: return "Unhandled error code";
    }
}

void zzcrash_async_frame_cursor_init(zzcrash_async_frame_cursor* cursor, zzcrash_task_t task,
                                     const zzcrash_async_thread_state* thread_state,
                                     zzcrash_async_image_list* image_list) {
    cursor->task = task;
    cursor->image_list = image_list;
    cursor->depth = 0;
    cursor->frame = *thread_state;
    // prev_frame keeps the thread state's register layout with every value cleared: there is no
    // frame before the first.
    cursor->prev_frame = *thread_state;
    zzcrash_async_thread_state_clear_all(&cursor->prev_frame);
    // The first frame's pc is where the thread stopped, not a return address, so readers take it
    // as is rather than looking it up at pc - 1.
    cursor->frame_pc_exact = true;
    zzcrash_async_memory_window_init(&cursor->memory, task, nullptr, 0);
    cursor->cache = nullptr;
    cursor->dwarf_section.image = nullptr;
    cursor->debug_section.image = nullptr;
    cursor->mappings = zzcrash_memory_mapping_holding;
    cursor->stack_start = 0;
    cursor->stack_end = 0;
}

zzcrash_error_t zzcrash_async_frame_cursor_init_thread(zzcrash_async_frame_cursor* cursor, zzcrash_task_t task,
                                                       zzcrash_thread_t thread, zzcrash_async_image_list* image_list) {
    zzcrash_async_thread_state state;
    // On failure the error is passed on as is and the cursor is left uninitialised.
    const zzcrash_error_t error = zzcrash_async_thread_state_from_thread(&state, thread);
    if (error != ZZCRASH_ESUCCESS) return error;
    zzcrash_async_frame_cursor_init(cursor, task, &state, image_list);
    return ZZCRASH_ESUCCESS;
}

void zzcrash_async_frame_cursor_set_memory_buffer(zzcrash_async_frame_cursor* cursor, void* buffer,
                                                  std::uint64_t size) {
    // Re-initialising the window with cursor->task replaces any earlier window, and needs init to
    // have set the task first.
    zzcrash_async_memory_window_init(&cursor->memory, cursor->task, buffer, size);
}

void zzcrash_async_frame_cursor_set_cache(zzcrash_async_frame_cursor* cursor, zzcrash_async_unwind_cache* cache) {
    cursor->cache = cache;
}

void zzcrash_async_frame_cursor_set_mappings(zzcrash_async_frame_cursor* cursor, zzcrash_async_mapping_source source) {
    cursor->mappings = source;
}

zzcrash_async_frame_error zzcrash_async_frame_cursor_step(zzcrash_async_frame_cursor* cursor,
                                                          const zzcrash_async_frame_reader* readers,
                                                          std::uint32_t count) {
    // Depth 0 means the first frame has not been yielded yet; it is returned without consulting
    // the readers, so even a count of 0 succeeds here.
    if (cursor->depth == 0) {
        cursor->depth = 1;
        return ZZCRASH_FRAME_ESUCCESS;
    }
    if (count == 0) return ZZCRASH_FRAME_EINVAL;
    zzcrash_async_frame_unwound caller;
    zzcrash_async_frame_error result = ZZCRASH_FRAME_EUNKNOWN;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every reader writes into the same caller; only the output of the one that succeeds is
        // used, since the loop stops on it.
        result = readers[i](cursor, &caller);
        if (result == ZZCRASH_FRAME_ESUCCESS) break;
    }
    if (result != ZZCRASH_FRAME_ESUCCESS) return result;
    // Example: a caller pc of 0 or exactly 0x1000 is not above lowestCode, so the walk ends with 2
    // and the cursor stays on the current frame.
    if (!zzcrash_async_thread_state_has_reg(&caller.state, ZZCRASH_REG_IP) ||
        zzcrash_async_thread_state_get_reg(&caller.state, ZZCRASH_REG_IP) <= lowestCode)
        return ZZCRASH_FRAME_ENOFRAME;
    // The cursor moves only after the checks; prev_frame keeps the frame just left for the
    // frame-pointer reader's chain-direction test.
    cursor->prev_frame = cursor->frame;
    cursor->frame = caller.state;
    cursor->frame_pc_exact = caller.pc_exact;
    ++cursor->depth;
    return ZZCRASH_FRAME_ESUCCESS;
}

zzcrash_async_frame_error zzcrash_async_frame_cursor_next(zzcrash_async_frame_cursor* cursor) {
    return zzcrash_async_frame_cursor_step(cursor, defaultReaders, std::size(defaultReaders));
}

zzcrash_async_frame_error zzcrash_async_frame_cursor_get_reg(const zzcrash_async_frame_cursor* cursor,
                                                             std::uint32_t index, std::uint64_t* value) {
    // After an unwound step only the registers the reader set are present, e.g. pc, fp and sp
    // after the frame-pointer reader; the rest answer 4.
    if (!zzcrash_async_thread_state_has_reg(&cursor->frame, index)) return ZZCRASH_FRAME_ENOTSUP;
    *value = zzcrash_async_thread_state_get_reg(&cursor->frame, index);
    return ZZCRASH_FRAME_ESUCCESS;
}

const char* zzcrash_async_frame_cursor_get_regname(const zzcrash_async_frame_cursor* cursor, std::uint32_t index) {
    return zzcrash_async_thread_state_register_name(&cursor->frame, index);
}

std::uint32_t zzcrash_async_frame_cursor_get_regcount(const zzcrash_async_frame_cursor* cursor) {
    return zzcrash_async_thread_state_register_count(&cursor->frame);
}

void zzcrash_async_frame_cursor_free(zzcrash_async_frame_cursor* cursor) {
    // Only the kept sections are released; the memory buffer and cache were lent by the caller and
    // stay theirs.
    zzcrash_async_frame_section_release(&cursor->dwarf_section);
    zzcrash_async_frame_section_release(&cursor->debug_section);
}
