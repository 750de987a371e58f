// A library the debugger-stack child opens only once its reporter is enabled,
// and crashes in: a function it exports calls one it keeps to itself, which
// writes through null. Built without runtime unwind tables, its frames are
// unwound by its .debug_frame, which the reporter reads from its file when it
// first meets the library, in the crash.
#include <cstdint>

extern "C" {

static int* volatile nowhere = nullptr;

__attribute__((noinline)) static void tessivar_stack_library_write(int value) {
    *nowhere = value;
    asm volatile("");
}

__attribute__((noinline, visibility("default"))) void tessivar_stack_library_write_null(int value) {
    tessivar_stack_library_write(value);
    asm volatile("");
}
}
