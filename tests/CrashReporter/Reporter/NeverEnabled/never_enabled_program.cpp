// A program that links every part of the crash reporter and never turns it
// on, as Tessivar does with error tracking off. Run by the crash reporter's
// tests as
//   never_enabled_program [call]
// with no argument main calls nothing; with "call" it calls getppid(), so that
// the tests see a call of the program's own in the account they read.
#include <unistd.h>

int main(int argc, char**) { return argc > 1 && getppid() < 0 ? 1 : 0; }
