// Linked into every program of a ThreadSanitizer build, and only there.

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

// Qt itself is not built with the sanitizer and hands work between threads through futexes the
// sanitizer cannot see: what Qt's own code does is ignored; every access our (instrumented) code
// makes is checked. TSAN_OPTIONS adds to this (halt_on_error=1 in CI).
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}

// On Linux, Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): the child borrows the
// parent's memory until it runs exec. ThreadSanitizer's clone hook does its bookkeeping for a
// forked child inside that borrowed memory, which leaves the parent's state as if the parent were
// the child: the thread that started the tool has its synchronisation ignored from then on (so
// every later report about what it touched is false), and the process counts as forked (so the
// next thread it starts dies with "starting new threads after multi-threaded fork is not
// supported"). Giving the child a copy of the memory instead, as fork() does, keeps that
// bookkeeping in the child; the child still does nothing but exec, and the parent still waits
// for it (CLONE_VFORK stays).
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) {
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) != 0 && (flags & CLONE_VFORK) != 0)
        flags &= ~CLONE_VM;
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
