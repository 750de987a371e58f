// A program that links the crash reporter, enables it and crashes, built the
// ways real programs are (dynamically, statically three ways, with only
// .debug_frame).
//   debugger_stack_child <ending> <off|signal|server> <report folder>
// Every ending runs main -> tessivar_stack_run -> tessivar_stack_outer ->
// tessivar_stack_inner, where the program crashes (or in what it calls: a
// hand-written function without unwind information, a signal handler); each
// is a way a program ends for real. "off" leaves the reporter off (a
// debugger's view of the same crash). Built dynamically, it also ends in a library it opens once the
// reporter is enabled (DEBUGGER_STACK_LIBRARY). Built with the allocation trap (DEBUGGER_STACK_ALLOCATION_TRAP; a
// static link keeps the C library's allocator), once the report is written the
// child prints "crash path allocations: N", what the crash path allocated. Any ending but
// the crash exits with a code that names what went wrong.
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "CrashReporter/ZZCrashReporter.h"
#if DEBUGGER_STACK_ALLOCATION_TRAP
#include "tests/CrashReporter/Support/AllocationTrap.h"
#endif

#define STACK_FUNCTION extern "C" __attribute__((noinline, visibility("default")))

namespace {

enum Failure { usage = 2, notEnabled = 3, survived = 4 };

struct Listener {
    void (*callback)(int);  // never set
};

struct Widget {
    void (Widget::*handler)(int);  // cleared
};

// Read through volatile pointers: the compiler cannot see what they hold.
Listener listener{};
Listener* volatile listenerPointer = &listener;
Widget widget{nullptr};
Widget* volatile widgetPointer = &widget;
volatile int sink = 0;
int* volatile nowhere = nullptr;

using Code = void (*)(int);

#if DEBUGGER_STACK_ALLOCATION_TRAP
tessivar::testing::AllocationTrap* trap = nullptr;

// Written with write(2) alone, from the crash callback.
void printAllocations(siginfo_t*, ucontext_t*, void*) {
    char line[64] = "crash path allocations: ";
    std::size_t length = std::strlen(line);
    char digits[24];
    std::size_t count = 0;
    for (std::size_t calls = trap->calls(); count == 0 || calls > 0; calls /= 10) digits[count++] = '0' + calls % 10;
    while (count > 0) line[length++] = digits[--count];
    line[length++] = '\n';
    if (write(STDOUT_FILENO, line, length) < 0) _exit(5);
}

const ZZCrashReporterCallbacks callbacks{0, nullptr, printAllocations};

void printAllocationsOnCrash(ZZCrashReporter* reporter) { reporter->setCrashCallbacks(&callbacks); }
void armAllocationTrap() { trap = new tessivar::testing::AllocationTrap; }
#else
void printAllocationsOnCrash(ZZCrashReporter*) {}
void armAllocationTrap() {}
#endif

// A page of this process's own that holds `protection`'s rights, or none when
// it is unmapped again; it holds a return instruction.
Code codePage(int protection, bool unmap) {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return nullptr;
    *static_cast<unsigned char*>(page) = 0xc3;
    if (unmap)
        munmap(page, 4096);
    else
        mprotect(page, 4096, protection);
    return reinterpret_cast<Code>(page);
}

// The late library's crashing function, from the library linked to load
// anywhere (ending 6) or the one linked to a base of its own (ending 9);
// none where the build opens no library.
Code lateLibraryCode(int ending) {
#ifdef DEBUGGER_STACK_LIBRARY
    const char* const path = ending == 6 ? DEBUGGER_STACK_LIBRARY : DEBUGGER_STACK_BASED_LIBRARY;
    void* library = ending == 6 || ending == 9 ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    return library ? reinterpret_cast<Code>(dlsym(library, "tessivar_stack_library_write_null")) : nullptr;
#else
    static_cast<void>(ending);
    return nullptr;
#endif
}

}  // namespace

extern "C" const char __ehdr_start[];

// Never called: the code address in the record below.
STACK_FUNCTION void tessivar_stack_decoy() { sink = sink + 4; }

// Hand-written code as some is: no unwind information, and the frame
// pointer's register used for data, here a record in .data that looks like a
// frame record (a word, then a return address into code). It writes through
// null before it saves anything: its caller's return address is on top of
// the stack, where a debugger looks for it.
extern "C" void tessivar_stack_handwritten(int value);
asm(R"(
    .data
    .balign 8
tessivar_stack_record:
    .quad 0
    .quad tessivar_stack_decoy + 1
    .text
    .globl tessivar_stack_handwritten
    .type tessivar_stack_handwritten, @function
tessivar_stack_handwritten:
    leaq tessivar_stack_record(%rip), %rbp
    xorl %eax, %eax
    movl %edi, (%rax)
    ret
    .size tessivar_stack_handwritten, . - tessivar_stack_handwritten
)");

// Hand-written code that keeps a frame record, as older assembly does, but
// has no unwind information, called from code built without frame pointers:
// its caller's frame is found from the record alone, and the caller's own
// unwind information takes over from there.
extern "C" void tessivar_stack_handwritten_frame(int value);
asm(R"(
    .text
    .globl tessivar_stack_handwritten_frame
    .type tessivar_stack_handwritten_frame, @function
tessivar_stack_handwritten_frame:
    pushq %rbp
    movq %rsp, %rbp
    subq $32, %rsp
    xorl %eax, %eax
    movl %edi, (%rax)
    leave
    ret
    .size tessivar_stack_handwritten_frame, . - tessivar_stack_handwritten_frame
)");

// Runs on the thread's stack, called by the kernel through the C library's
// signal trampoline.
STACK_FUNCTION void tessivar_stack_signal_handler(int) { *nowhere = sink; }

// Sends the thread a signal a debugger passes on without stopping, by the
// system call itself: the frame the signal interrupts is this one (the C
// library's functions have aliases, which a debugger chooses among by rules of
// its own).
STACK_FUNCTION void tessivar_stack_raise() {
    struct sigaction action {};
    action.sa_handler = tessivar_stack_signal_handler;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGURG, &action, nullptr) != 0) return;
    long result = SYS_tgkill;
    asm volatile("syscall" : "+a"(result) : "D"(getpid()), "S"(gettid()), "d"(SIGURG) : "rcx", "r11", "memory");
}

// What is set up before the crash (the library opened) is not the crash
// path's: the allocation trap is armed after it.
STACK_FUNCTION void tessivar_stack_inner(int ending) {
    const Code late = lateLibraryCode(ending);
    armAllocationTrap();
    switch (ending) {
    case 0: *nowhere = sink; break;
    case 1: listenerPointer->callback(sink); break;
    case 2: (widgetPointer->*widgetPointer->handler)(sink); break;
    case 3: codePage(PROT_NONE, true)(sink); break;
    case 4: codePage(PROT_READ | PROT_WRITE, false)(sink); break;
    case 5: reinterpret_cast<Code>(reinterpret_cast<std::uintptr_t>(&__ehdr_start[0]))(sink); break;
    case 6:
    case 9:
        if (late) late(sink);
        break;
    case 7: tessivar_stack_handwritten(sink); break;
    case 8: tessivar_stack_raise(); break;
    case 10: tessivar_stack_handwritten_frame(sink); break;
    default: break;
    }
    sink = sink + 1;  // after the call: no tail call
}

STACK_FUNCTION void tessivar_stack_outer(int ending) {
    tessivar_stack_inner(ending);
    sink = sink + 2;
}

STACK_FUNCTION void tessivar_stack_run(int ending) {
    tessivar_stack_outer(ending);
    sink = sink + 3;
}

namespace {

const char* const endings[] = {
    "write-null",        "null-callback", "null-member-function", "unmapped-code",  "non-executable-data",
    "image-header",      "late-library",  "no-unwind-info",       "signal-handler", "late-library-at-its-base",
    "hand-written-frame"};

int endingNumber(const char* name) {
    for (int i = 0; i < static_cast<int>(sizeof endings / sizeof endings[0]); ++i)
        if (std::strcmp(name, endings[i]) == 0) return i;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage;
    const int ending = endingNumber(argv[1]);
    const bool off = std::strcmp(argv[2], "off") == 0;
    const bool server = std::strcmp(argv[2], "server") == 0;
    if (ending < 0 || (!off && !server && std::strcmp(argv[2], "signal") != 0)) return usage;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ZZCrashReporter reporter(
        "com.brel.tessivar/debugger-stacks", "1", "1.0.0",
        ZZCrashReporterConfig(
            server ? ZZCrashReporterConfig::signalHandlerTypeMach : ZZCrashReporterConfig::signalHandlerTypeBSD,
            ZZCrashReporterConfig::symbolicationStrategySymbolTable, true, argv[3]));
    printAllocationsOnCrash(&reporter);
    if (!off && !reporter.enableCrashReporter()) return notEnabled;
    tessivar_stack_run(ending);
    return survived;
}
