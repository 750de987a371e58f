// Stack frames, threads and images: the sections that read the process.
#include "CrashReporter/Async/Frames/zzcrash_async_frame_cursor.h"
#include "CrashReporter/Writer/Private/zzcrash_log_image.h"
#include "CrashReporter/Writer/Private/zzcrash_log_sections.h"

namespace {

// Callback for symbolAt. It copies at most ZZCRASH_LOG_SYMBOL_NAME_MAX bytes and writes the
// terminator after them, so a longer name is cut short.
void remember(std::uint64_t start, const char* name, void* memo) {
    auto* remembered = static_cast<zzcrash_log_symbol_memo*>(memo);
    std::size_t length = 0;
    for (; name[length] != '\0' && length < ZZCRASH_LOG_SYMBOL_NAME_MAX; ++length)
        remembered->name[length] = name[length];
    remembered->name[length] = '\0';
    remembered->start = start;
}

// The symbol of `pc` in `image`, looked up unless it was the last one asked for.
const zzcrash_log_symbol_memo& symbolOf(const zzcrash_log_sources& sources, const zzcrash_log_image& image,
                                        std::uint64_t pc) {
    zzcrash_log_writer* writer = sources.writer;
    zzcrash_log_writer_scratch* scratch = &writer->scratch;
    zzcrash_log_symbol_memo& memo = scratch->symbol_memo;
    // This is a one-entry memo keyed by pc alone. A failed lookup is remembered too (found false),
    // so asking again for the same pc does not repeat the search.
    if (memo.valid && memo.pc == pc) return memo;
    memo.valid = true;
    memo.pc = pc;
    memo.found = image.symbolAt(writer->symbolication_strategy, &scratch->symbolication_cache,
                                &scratch->unwind_cache.pages, pc, remember, &memo) == ZZCRASH_ESUCCESS;
    return memo;
}

// Field 6 of a frame: the symbol's name and start.
std::size_t symbolField(zzcrash_log_encoder& out, const char* name, std::size_t length, std::uint64_t start) {
    // The frame's field 6 is a nested message with the name as bytes field 1 and the start as
    // field 2.
    return out.messageField(6, [=](zzcrash_log_encoder& fields) {
        return fields.bytesField(1, name, length) + fields.uint64Field(2, start);
    });
}

std::size_t textLength(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

// The pc a return address is looked up at: one byte back, inside its call (a
// call that ends its function, to abort say, returns to the first byte of the
// next function).
std::uint64_t lookupPc(std::uint64_t pc, bool returnAddress) { return returnAddress && pc > 0 ? pc - 1 : pc; }

// Calls `found` with the symbol holding the pc, when the writer's strategy
// names frames and one is found.
template <class Found>
void withSymbol(const zzcrash_log_sources& sources, std::uint64_t pc, bool returnAddress, Found&& found) {
    // With strategy 0 nothing is looked up, `found` is never called, and frames carry only their
    // pc.
    if (sources.writer->symbolication_strategy == 0) return;
    const std::uint64_t inside = lookupPc(pc, returnAddress);
    // The image list is marked as being read only around the lookup, and both paths through the if
    // reach the matching unmark below.
    zzcrash_async_image_list_mark_reading(sources.images, true);
    if (const zzcrash_async_image* image = zzcrash_async_image_containing_address(sources.images, inside)) {
        const zzcrash_log_symbol_memo& symbol = symbolOf(sources, zzcrash_log_image(sources.images, image), inside);
        if (symbol.found) found(symbol);
    }
    zzcrash_async_image_list_mark_reading(sources.images, false);
}

// Returns 0 and writes nothing when no symbol is found.
std::size_t lookedUpSymbolField(zzcrash_log_encoder& out, const zzcrash_log_sources& sources, std::uint64_t pc,
                                bool returnAddress) {
    std::size_t size = 0;
    withSymbol(sources, pc, returnAddress, [&out, &size](const zzcrash_log_symbol_memo& symbol) {
        size = symbolField(out, symbol.name, textLength(symbol.name), symbol.start);
    });
    return size;
}

// Every register index is written as field 4, including ones the state lacks, which are written as
// 0.
std::size_t registers(zzcrash_log_encoder& out, const zzcrash_async_thread_state* state) {
    std::size_t size = 0;
    for (std::uint32_t i = 0; i < zzcrash_async_thread_state_register_count(state); ++i) {
        const std::uint64_t value =
            zzcrash_async_thread_state_has_reg(state, i) ? zzcrash_async_thread_state_get_reg(state, i) : 0;
        const char* name = zzcrash_async_thread_state_register_name(state, i);
        size += out.messageField(4, [name, value](zzcrash_log_encoder& entry) {
            return entry.stringField(1, name) + entry.uint64Field(2, value);
        });
    }
    return size;
}

// With a state, such as a crashed thread's signal registers, the walk starts from it; otherwise
// the thread's own registers are read, which can fail. Both kinds of walk read stack memory
// through the writer's scratch window and share its unwind cache.
bool startCursor(zzcrash_async_frame_cursor* cursor, const zzcrash_log_sources& sources, zzcrash_thread_t thread,
                 const zzcrash_async_thread_state* state) {
    if (state)
        zzcrash_async_frame_cursor_init(cursor, ZZCRASH_TASK_SELF, state, sources.images);
    else if (zzcrash_async_frame_cursor_init_thread(cursor, ZZCRASH_TASK_SELF, thread, sources.images) !=
             ZZCRASH_ESUCCESS)
        return false;
    zzcrash_log_writer_scratch* scratch = &sources.writer->scratch;
    zzcrash_async_frame_cursor_set_memory_buffer(cursor, scratch->stack_window, sizeof scratch->stack_window);
    zzcrash_async_frame_cursor_set_cache(cursor, &scratch->unwind_cache);
    return true;
}

// The slot of the pc in the write's symbol cache: where it is kept, else a
// free one of its run, else null.
zzcrash_log_symbol_cache_entry* cacheSlot(zzcrash_log_symbol_cache* cache, std::uint64_t pc) {
    constexpr std::size_t probes = 8;
    // The shift keeps the top 9 bits of the 64-bit product, so home is 0 to 511. The next 8 slots
    // are then probed, wrapping at the end of the table. If all 8 hold other pcs, the result is
    // null and the symbol is not cached.
    const auto home = static_cast<std::size_t>((pc * 0x9e3779b97f4a7c15ull) >> 55);
    for (std::size_t probe = 0; probe < probes; ++probe) {
        zzcrash_log_symbol_cache_entry* entry = &cache->entries[(home + probe) % ZZCRASH_LOG_SYMBOL_CACHE_ENTRIES];
        if (!entry->used || entry->pc == pc) return entry;
    }
    return nullptr;
}

// The name, into the cache's names while they have room.
zzcrash_log_symbol keptSymbol(zzcrash_log_symbol_cache* cache, const zzcrash_log_symbol_memo& memo) {
    const std::size_t length = textLength(memo.name);
    zzcrash_log_symbol symbol{true, memo.start, ZZCRASH_LOG_NAME_NOT_KEPT, static_cast<std::uint32_t>(length)};
    // If the names area has 6 bytes left and the name needs 10, the symbol keeps its length but
    // not its name (ZZCRASH_LOG_NAME_NOT_KEPT), and recordedFrame looks the name up again when
    // writing. Names are stored back to back without terminators, so their lengths mark where each
    // one ends.
    if (length > ZZCRASH_LOG_SYMBOL_NAME_BYTES - cache->names_used) return symbol;
    for (std::size_t i = 0; i < length; ++i) cache->names[cache->names_used + i] = memo.name[i];
    symbol.name_offset = cache->names_used;
    cache->names_used += static_cast<std::uint32_t>(length);
    return symbol;
}

// The symbol of a frame: from the write's cache, or looked up and kept there.
zzcrash_log_symbol frameSymbol(const zzcrash_log_sources& sources, std::uint64_t pc, bool returnAddress) {
    zzcrash_log_symbol_cache* cache = &sources.writer->scratch.symbol_cache;
    // The cache is keyed by the lookup pc. An exact pc of 0x1004 and a return address of 0x1005
    // therefore share one slot, and both name the symbol at 0x1004.
    zzcrash_log_symbol_cache_entry* slot = cacheSlot(cache, lookupPc(pc, returnAddress));
    if (slot && slot->used) return slot->symbol;
    zzcrash_log_symbol symbol{false, 0, ZZCRASH_LOG_NAME_NOT_KEPT, 0};
    withSymbol(sources, pc, returnAddress,
               [&](const zzcrash_log_symbol_memo& memo) { symbol = keptSymbol(cache, memo); });
    // A miss is cached as well, with found false, so later frames at the same pc skip the lookup.
    if (slot) *slot = {true, lookupPc(pc, returnAddress), symbol};
    return symbol;
}

void recordFrame(const zzcrash_log_sources& sources, zzcrash_log_stack* stack, std::uint64_t pc, bool returnAddress) {
    // There is no bound check here: zzcrash_log_record_stack stops at ZZCRASH_LOG_MAX_FRAMES.
    zzcrash_log_stack_frame* frame = &stack->frames[stack->count++];
    frame->pc = pc;
    frame->return_address = returnAddress;
    frame->symbol = frameSymbol(sources, pc, returnAddress);
}

std::size_t recordedFrame(zzcrash_log_encoder& out, const zzcrash_log_sources& sources,
                          const zzcrash_log_stack_frame& frame) {
    std::size_t size = out.uint64Field(3, frame.pc);
    const zzcrash_log_symbol& symbol = frame.symbol;
    // Without a found symbol, the frame is its pc field alone.
    if (!symbol.found) return size;
    if (symbol.name_offset != ZZCRASH_LOG_NAME_NOT_KEPT)
        return size + symbolField(out, sources.writer->scratch.symbol_cache.names + symbol.name_offset,
                                  symbol.name_length, symbol.start);
    // The name did not fit in the cache, so it is looked up again. Consecutive frames at the same
    // pc then reuse symbolOf's memo.
    return size + lookedUpSymbolField(out, sources, frame.pc, frame.return_address);
}

}  // namespace

std::size_t zzcrash_log_write_frame(zzcrash_log_encoder& out, const zzcrash_log_sources& sources, std::uint64_t pc,
                                    bool return_address) {
    // Unlike recorded frames, this goes straight to a lookup and neither reads nor fills the
    // write's symbol cache.
    return out.uint64Field(3, pc) + lookedUpSymbolField(out, sources, pc, return_address);
}

void zzcrash_log_record_stack(const zzcrash_log_sources& sources, zzcrash_thread_t thread,
                              const zzcrash_async_thread_state* state, zzcrash_log_stack* stack) {
    // These are cleared first, so a cursor that cannot start leaves an empty, unwalked stack.
    stack->walked = false;
    stack->count = 0;
    zzcrash_async_frame_cursor cursor;
    if (!startCursor(&cursor, sources, thread, state)) return;
    stack->walked = zzcrash_async_frame_cursor_next(&cursor) == ZZCRASH_FRAME_ESUCCESS;
    // The innermost frame's registers are kept for zzcrash_log_write_thread, which writes them for
    // the crashed thread.
    if (stack->walked) stack->first_frame = cursor.frame;
    for (bool more = stack->walked; more && stack->count < ZZCRASH_LOG_MAX_FRAMES;) {
        std::uint64_t pc = 0;
        // The pc is read before the cursor moves to the caller, since after the move the cursor
        // describes the caller.
        if (zzcrash_async_frame_cursor_get_reg(&cursor, ZZCRASH_REG_IP, &pc) != ZZCRASH_FRAME_ESUCCESS) break;
        const bool returnAddress = !cursor.frame_pc_exact;
        // Stepping first shows whether the caller was interrupted (its pc exact), which decides
        // how this frame's pc is looked up.
        more = zzcrash_async_frame_cursor_next(&cursor) == ZZCRASH_FRAME_ESUCCESS;
        // A frame whose caller was interrupted, not calling, is a signal
        // trampoline: the kernel made the handler return to its first
        // instruction, and the byte before that is another function's.
        const bool trampoline = more && cursor.frame_pc_exact;
        recordFrame(sources, stack, pc, returnAddress && !trampoline);
    }
    zzcrash_async_frame_cursor_free(&cursor);
}

std::size_t zzcrash_log_write_thread(zzcrash_log_encoder& out, const zzcrash_log_sources& sources, std::uint32_t number,
                                     bool crashed, const zzcrash_log_stack& stack) {
    // Fields are written in this order: number (1), crashed (3), registers (4) for a crashed
    // thread whose walk started, then each frame as field 2, innermost first.
    std::size_t size = out.uint64Field(1, number) + out.boolField(3, crashed);
    if (stack.walked && crashed) size += registers(out, &stack.first_frame);
    for (std::uint32_t i = 0; i < stack.count; ++i) {
        size += out.messageField(
            2, [&](zzcrash_log_encoder& frame) { return recordedFrame(frame, sources, stack.frames[i]); });
    }
    return size;
}

std::size_t zzcrash_log_thread_size(const zzcrash_log_sources& sources, std::uint32_t number, bool crashed,
                                    const zzcrash_log_stack& stack) {
    // An encoder with no output only counts, so this is the size of the thread's field 3 without
    // writing it.
    zzcrash_log_encoder counter(nullptr);
    return counter.messageField(3, [&](zzcrash_log_encoder& entry) {
        return zzcrash_log_write_thread(entry, sources, number, crashed, stack);
    });
}

std::size_t zzcrash_log_trim_stack(const zzcrash_log_sources& sources, std::uint32_t number, bool crashed,
                                   zzcrash_log_stack* stack, std::size_t room) {
    // Each frame dropped takes its own field off the count; the lengths
    // around it can only get shorter, so the count stays an upper bound.
    zzcrash_log_encoder counter(nullptr);
    // A stack that fits is left as it is.
    std::size_t size = zzcrash_log_thread_size(sources, number, crashed, *stack);
    if (size <= room) return size;
    // Outermost frames are dropped from the end first. If the stack is 130 bytes against 100 of
    // room and each frame takes 12, three frames go, leaving a bound of 94. When every frame is
    // gone and the bound is still above room, the size returned exceeds room.
    while (size > room && stack->count > 0) {
        const zzcrash_log_stack_frame& outermost = stack->frames[--stack->count];
        size -= counter.messageField(
            2, [&](zzcrash_log_encoder& frame) { return recordedFrame(frame, sources, outermost); });
    }
    // The size is recounted exactly, because the subtracted bound may be larger than the true
    // size.
    return zzcrash_log_thread_size(sources, number, crashed, *stack);
}

std::size_t zzcrash_log_write_image(zzcrash_log_encoder& out, const zzcrash_async_image_list* images,
                                    const zzcrash_async_image* image) {
    const zzcrash_log_image view(images, image);
    // Fields are written as text size (2), header address (1), name (3), the UUID (4) only when
    // the image yields one, and the processor as message 5.
    std::size_t size = out.uint64Field(2, image->text_size) + out.uint64Field(1, image->header_address) +
                       out.stringField(3, view.name());
    std::uint8_t uuid[16];
    if (view.uuid(uuid)) size += out.bytesField(4, uuid, sizeof uuid);
    return size + out.messageField(5, [&view](zzcrash_log_encoder& processor) {
        return zzcrash_log_write_processor(processor, view.cpuType(), view.cpuSubtype());
    });
}
