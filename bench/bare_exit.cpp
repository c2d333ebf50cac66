// The floor of process start: a program with no C library and no start
// files, whose entry point asks the kernel to end the process at once. What
// any program takes more than this, its C library's start-up and its own
// work, is the rest of a start. x86-64 Linux only.

extern "C" [[noreturn]] void _start() {
    // exit_group(0)
    asm volatile("mov $231, %eax\n\txor %edi, %edi\n\tsyscall");
    __builtin_unreachable();
}
