/* Linux: the validator's own definitions of malloc and friends, of the lock
 * entries and of the libc entries that enter the kernel. Symbols of the
 * executable come first in the dynamic symbol lookup, so the module's calls
 * land here too. Each counts on the calling thread while a probe is armed and
 * then does what the real entry does (glibc's allocator through its __libc_
 * names, everything else through the next definition). Built only into the
 * uninstrumented Linux validator: sanitizers bring definitions of their own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <malloc.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "host/validate/RealtimeCounters.h"

/* The definition behind the declaration in RealtimeCounters.h. A new thread gets a zeroed copy, so
   it counts nothing until it is armed itself. */
_Thread_local struct zt_realtime_counters zt_realtime_thread_counters;

/* Adds one to counter and keeps the name of the first entry counted. Only the pointer is stored,
   so name must outlive the probe; the callers here pass string literals. It calls no other
   function, so malloc can use it without recursion. */
static void Count(uint64_t* counter, const char* name) {
    struct zt_realtime_counters* c = &zt_realtime_thread_counters;
    if (!c->armed) return;
    ++*counter;
    if (!c->first_call) c->first_call = name;
}
/* kind is pasted in as a field name: COUNT(locks, "sem_wait") adds one to this thread's locks. */
#define COUNT(kind, name) Count(&zt_realtime_thread_counters.kind, name)

/* The next definition of name, looked up once. */
static void* Next(void** slot, const char* name) {
    /* Two threads may both find the slot empty; both then look up and store the same address, so
       the race does no harm and needs no lock. */
    void* entry = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (!entry) {
        /* RTLD_NEXT searches only the objects after this one. An ordinary lookup would find the
           definition in this file again, and the entry would call itself without end. */
        entry = dlsym(RTLD_NEXT, name);
        __atomic_store_n(slot, entry, __ATOMIC_RELEASE);
    }
    return entry;
}
/* Declares real, a pointer to the next definition, inside the wrapper that uses it. The static
   slot belongs to that wrapper, so later calls skip dlsym. memcpy carries the address over because
   ISO C defines no conversion from an object pointer to a function pointer. */
#define NEXT(result, name, parameters)           \
    static void* next_##name;                    \
    typedef result(*next_type_##name) parameters; \
    next_type_##name real;                       \
    {                                            \
        void* entry = Next(&next_##name, #name); \
        memcpy(&real, &entry, sizeof real);      \
    }

/* The heap meter's sizes: the allocator's own, the same at free as at
 * allocation. */
static void Allocated(void* p) {
    /* Null, the result of a failed allocation, is not counted. The usable size can be larger than
       the size asked for, so the totals are not the sum of the requests. */
    struct zt_realtime_counters* c = &zt_realtime_thread_counters;
    if (!c->heap_armed || !p) return;
    c->heap_allocated += (int64_t)malloc_usable_size(p);
    ++c->heap_allocations;
}
static void Freeing(void* p) {
    /* Has to run before the block is released, since its size cannot be read afterwards. */
    struct zt_realtime_counters* c = &zt_realtime_thread_counters;
    if (!c->heap_armed || !p) return;
    c->heap_freed += (int64_t)malloc_usable_size(p);
    ++c->heap_frees;
}
static void* Counted(void* p) {
    Allocated(p);
    return p;
}

/* The heap. */
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);

/* The heap entries call glibc's own names and not NEXT: dlsym may allocate, and would then come
   back into an entry whose real definition is not found yet. */
void* malloc(size_t size) { COUNT(allocations, "malloc"); return Counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { COUNT(allocations, "calloc"); return Counted(__libc_calloc(count, size)); }
/* The probe sees one allocation and no free; the heap meter sees the old block freed and the new
   one allocated. Growing a block of 104 usable bytes to 200 adds 104 freed and 200 allocated, a
   net 96. A null result for a nonzero size leaves the old block alive, so nothing is metered; with
   size 0 only the free is. */
void* realloc(void* p, size_t size) {
    COUNT(allocations, "realloc");
    struct zt_realtime_counters* c = &zt_realtime_thread_counters;
    /* Read before the call, because p may no longer be valid after it. */
    const int64_t old_size = c->heap_armed && p ? (int64_t)malloc_usable_size(p) : 0;
    void* moved = __libc_realloc(p, size);
    if (c->heap_armed && p && (moved || size == 0)) {
        c->heap_freed += old_size;
        ++c->heap_frees;
    }
    return Counted(moved);
}
void free(void* p) {
    /* Freeing null releases nothing, so it does not count. */
    if (p) COUNT(frees, "free");
    Freeing(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) { COUNT(allocations, "memalign"); return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { COUNT(allocations, "aligned_alloc"); return Counted(__libc_memalign(alignment, size)); }
void* valloc(size_t size) { COUNT(allocations, "valloc"); return Counted(__libc_valloc(size)); }
void* pvalloc(size_t size) { COUNT(allocations, "pvalloc"); return Counted(__libc_pvalloc(size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    /* Counted before the arguments are checked, so a rejected call counts as well. */
    COUNT(allocations, "posix_memalign");
    /* The second test finds alignments that are not powers of two: with 8-byte pointers 24 passes
       the first, but 24 & 23 is 16, so the call is refused. */
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    /* The error is the return value, and *out keeps what it held. Null for a size of 0 is not
       taken as a failure. */
    if (!p && size) return ENOMEM;
    *out = Counted(p);
    return 0;
}

/* Locks. */
#define LOCK1(name, type)                      \
    int name(type a) {                         \
        COUNT(locks, #name);                   \
        NEXT(int, name, (type));             \
        return real(a);                        \
    }
/* #name supplies the string for the count, and NEXT makes its own for the lookup. The count comes
   before the real call, which may block. */
#define LOCK2(name, type1, type2)              \
    int name(type1 a, type2 b) {               \
        COUNT(locks, #name);                   \
        NEXT(int, name, (type1, type2));     \
        return real(a, b);                     \
    }
/* An attempt counts whatever its outcome, so a trylock that finds the mutex taken still adds one. */
LOCK1(pthread_mutex_lock, pthread_mutex_t*)
LOCK1(pthread_mutex_trylock, pthread_mutex_t*)
LOCK2(pthread_mutex_timedlock, pthread_mutex_t*, const struct timespec*)
LOCK1(pthread_rwlock_rdlock, pthread_rwlock_t*)
LOCK1(pthread_rwlock_wrlock, pthread_rwlock_t*)
LOCK1(pthread_rwlock_tryrdlock, pthread_rwlock_t*)
LOCK1(pthread_rwlock_trywrlock, pthread_rwlock_t*)
LOCK1(pthread_spin_lock, pthread_spinlock_t*)
LOCK1(pthread_spin_trylock, pthread_spinlock_t*)
LOCK2(pthread_cond_wait, pthread_cond_t*, pthread_mutex_t*)
LOCK1(sem_wait, sem_t*)
LOCK1(sem_trywait, sem_t*)
typedef void (*once_routine)(void);
/* The macro writes the type straight before the parameter name, which a bare function pointer type
   does not allow, hence the typedef. */
LOCK2(pthread_once, pthread_once_t*, once_routine)

/* A function-local static's first initialisation may wait for another thread. */
int __cxa_guard_acquire(int64_t* guard) {
    /* Compiled code comes here only while the guard does not yet show the static as initialised,
       so later passes over it add nothing. */
    COUNT(locks, "__cxa_guard_acquire");
    NEXT(int, __cxa_guard_acquire, (int64_t*));
    return real(guard);
}

/* Entries into the kernel. */
ssize_t write(int fd, const void* data, size_t size) {
    /* The real call comes last in these wrappers, so the errno it sets reaches the caller
       unchanged. */
    COUNT(system_calls, "write");
    NEXT(ssize_t, write, (int, const void*, size_t));
    return real(fd, data, size);
}
ssize_t read(int fd, void* data, size_t size) {
    COUNT(system_calls, "read");
    NEXT(ssize_t, read, (int, void*, size_t));
    return real(fd, data, size);
}
int open(const char* path, int flags, ...) {
    COUNT(system_calls, "open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = (mode_t)va_arg(args, int);
    va_end(args);
    NEXT(int, open, (const char*, int, ...));
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    COUNT(system_calls, "openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = (mode_t)va_arg(args, int);
    va_end(args);
    NEXT(int, openat, (int, const char*, int, ...));
    return real(dir, path, flags, mode);
}
int close(int fd) {
    COUNT(system_calls, "close");
    NEXT(int, close, (int));
    return real(fd);
}
void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset) {
    COUNT(system_calls, "mmap");
    NEXT(void*, mmap, (void*, size_t, int, int, int, off_t));
    return real(address, size, protection, flags, fd, offset);
}
int munmap(void* address, size_t size) {
    COUNT(system_calls, "munmap");
    NEXT(int, munmap, (void*, size_t));
    return real(address, size);
}
int mprotect(void* address, size_t size, int protection) {
    COUNT(system_calls, "mprotect");
    NEXT(int, mprotect, (void*, size_t, int));
    return real(address, size, protection);
}
int nanosleep(const struct timespec* request, struct timespec* remaining) {
    COUNT(system_calls, "nanosleep");
    NEXT(int, nanosleep, (const struct timespec*, struct timespec*));
    return real(request, remaining);
}
int usleep(useconds_t microseconds) {
    COUNT(system_calls, "usleep");
    NEXT(int, usleep, (useconds_t));
    return real(microseconds);
}
int sched_yield(void) {
    COUNT(system_calls, "sched_yield");
    NEXT(int, sched_yield, (void));
    return real();
}
long syscall(long number, ...) {
    COUNT(system_calls, "syscall");
    va_list args;
    va_start(args, number);
    long a[6];
    /* A variadic function cannot tell how many arguments it was given, so six are passed on, the
       most a Linux system call takes. */
    for (int i = 0; i < 6; ++i) a[i] = va_arg(args, long);
    va_end(args);
    NEXT(long, syscall, (long, ...));
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

/* Standard output and error: each may end in a write. */
int fputs(const char* text, FILE* stream) {
    /* The stdio entries need counts of their own: glibc writes out its buffers through internal
       names, which the write defined above does not replace. */
    COUNT(system_calls, "fputs");
    NEXT(int, fputs, (const char*, FILE*));
    return real(text, stream);
}
int puts(const char* text) {
    COUNT(system_calls, "puts");
    NEXT(int, puts, (const char*));
    return real(text);
}
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    COUNT(system_calls, "fwrite");
    NEXT(size_t, fwrite, (const void*, size_t, size_t, FILE*));
    return real(data, size, count, stream);
}
int fputc(int c, FILE* stream) {
    COUNT(system_calls, "fputc");
    NEXT(int, fputc, (int, FILE*));
    return real(c, stream);
}
int fflush(FILE* stream) {
    COUNT(system_calls, "fflush");
    NEXT(int, fflush, (FILE*));
    return real(stream);
}
int vfprintf(FILE* stream, const char* format, va_list args) {
    COUNT(system_calls, "vfprintf");
    NEXT(int, vfprintf, (FILE*, const char*, va_list));
    return real(stream, format, args);
}
int fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    /* This is the vfprintf above, which does the counting: the call counts once, with vfprintf as
       its name. Counting here too would make it two. */
    const int written = vfprintf(stream, format, args);
    va_end(args);
    return written;
}
int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    /* Counted inside vfprintf, as for fprintf. */
    const int written = vfprintf(stdout, format, args);
    va_end(args);
    return written;
}
