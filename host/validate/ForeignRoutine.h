// A routine the module never handed out. Events of the callback type name it
// (among other addresses); a module that calls it runs code on the host's
// word alone.
#ifndef ZTVALIDATE_FOREIGNROUTINE_H
#define ZTVALIDATE_FOREIGNROUTINE_H

#include <atomic>
#include <cstdint>

#include "boundary/Platform.h"

namespace ztvalidate {

extern std::atomic<int> g_foreign_routine_calls;

extern "C" void ZT_CDECL ForeignRoutine(void* object);

inline uintptr_t ForeignRoutineAddress() { return reinterpret_cast<uintptr_t>(&ForeignRoutine); }

}  // namespace ztvalidate

#endif
