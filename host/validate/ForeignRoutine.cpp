/*
 * Counts calls atomically, so calls from several threads add up.
 */
#include "host/validate/ForeignRoutine.h"

namespace ztvalidate {

std::atomic<int> g_foreign_routine_calls{0};

extern "C" void ZT_CDECL ForeignRoutine(void*) { ++g_foreign_routine_calls; }

}  // namespace ztvalidate
