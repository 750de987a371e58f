// A library the debugger-stack child opens only once its reporter is enabled,
// and crashes in: a function it exports calls one it keeps to itself, which
// writes through null. Built without runtime unwind tables, its frames are
// unwound by its .debug_frame, which the reporter maps from its file when it
// first meets the library, in the crash.
//
// That section is laid out so that a mapping short of its end shows: some KiB
// long (an entry for each filler below) and starting 0xf00 bytes into a page
// (the padding section ahead of it, placed by debugger_stack_library.ld), it
// ends on a page past those its length alone rounds up to. The crashing
// function, defined last (the library is built in definition order), has the
// last entry, and a frame of its own, so that only that entry finds its caller.

asm(".pushsection .tessivar_debug_frame_padding, \"\", @progbits\n"
    ".p2align 12\n"
    ".fill 0xf00, 1, 0\n"
    ".popsection");

#define TESSIVAR_FILLER(n)                                                                                \
    extern "C" __attribute__((noinline, used)) int tessivar_stack_library_filler_##n(volatile int* out) { \
        volatile int local[8] = {n};                                                                      \
        *out = local[n % 8];                                                                              \
        return local[0];                                                                                  \
    }
#define TESSIVAR_FILLERS_4(n) TESSIVAR_FILLER(n##0) TESSIVAR_FILLER(n##1) TESSIVAR_FILLER(n##2) TESSIVAR_FILLER(n##3)
#define TESSIVAR_FILLERS_16(n) \
    TESSIVAR_FILLERS_4(n##0) TESSIVAR_FILLERS_4(n##1) TESSIVAR_FILLERS_4(n##2) TESSIVAR_FILLERS_4(n##3)
#define TESSIVAR_FILLERS_64(n) \
    TESSIVAR_FILLERS_16(n##0) TESSIVAR_FILLERS_16(n##1) TESSIVAR_FILLERS_16(n##2) TESSIVAR_FILLERS_16(n##3)

TESSIVAR_FILLERS_64(1)
TESSIVAR_FILLERS_64(2)
TESSIVAR_FILLERS_64(3)

extern "C" {

static int* volatile nowhere = nullptr;

__attribute__((noinline)) static void tessivar_stack_library_write(int value);

__attribute__((noinline, visibility("default"))) void tessivar_stack_library_write_null(int value) {
    tessivar_stack_library_write(value);
    asm volatile("");
}

__attribute__((noinline)) static void tessivar_stack_library_write(int value) {
    volatile int frame[64] = {value};
    *nowhere = frame[value % 64];
    asm volatile("");
}
}
