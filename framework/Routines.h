// Module routines the host reaches through plain cdecl entries.
//
// A process routine is a member routine of a module, void (int32_t start,
// int32_t count); one with other parameter types does not compile. The host calls it through the record's process field with
// (object, start, count), so each routine gets a static thunk with exactly that
// signature; the thunk turns the object pointer back into the module and calls
// the member directly. A callback routine (EV_CALLBACK) is a member routine
// without arguments, reached the same way with (object).
#ifndef KRAKLE_FRAMEWORK_ROUTINES_H
#define KRAKLE_FRAMEWORK_ROUTINES_H

#include <cstdint>
#include <type_traits>
#include <utility>

#include "boundary/ModuleRecord.h"

class ZTModule_base;

namespace zt {

// The class of a pointer to a member routine, whatever the routine's type
// (noexcept or not, or with a calling convention of its own).
template <class T>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
    using Class = C;
};

// The record's object field holds the ZTModule_base part of the object.
template <class Module>
Module* ModuleFromObject(void* object) noexcept {
    return static_cast<Module*>(static_cast<ZTModule_base*>(object));
}

// Converts to int32_t and to no other type: a routine that can be called
// with it takes int32_t (or a reference to a const one), not a type the host's
// argument would silently convert to (uint32_t, int64_t, float...).
struct ExactInt32 {
    operator int32_t() const noexcept;
    template <class T>
    operator T() const = delete;
};

template <class Member, class = void>
struct TakesStartAndCount : std::false_type {};
template <class Member>
struct TakesStartAndCount<Member, std::void_t<decltype((std::declval<typename MemberOf<Member>::Class*>()->*
                                                         std::declval<Member>())(ExactInt32(), ExactInt32()))>>
    : std::is_void<decltype((std::declval<typename MemberOf<Member>::Class*>()->*std::declval<Member>())(
          ExactInt32(), ExactInt32()))> {};

// True for a member routine void (int32_t start, int32_t count), whatever
// its calling convention or noexcept.
template <auto Member>
constexpr bool IsProcessRoutine = TakesStartAndCount<decltype(Member)>::value;

template <auto Member>
void ZT_CDECL ProcessThunk(void* object, int32_t start, int32_t count) noexcept {
    static_assert(IsProcessRoutine<Member>,
                  "a process routine is a member void Routine(int32_t start, int32_t count) noexcept");
    using Module = typename MemberOf<decltype(Member)>::Class;
    (ModuleFromObject<Module>(object)->*Member)(start, count);
}

using CallbackEntry = void(ZT_CDECL*)(void* object);

template <auto Member>
void ZT_CDECL CallbackThunk(void* object) noexcept {
    using Module = typename MemberOf<decltype(Member)>::Class;
    (ModuleFromObject<Module>(object)->*Member)();
}

}  // namespace zt

// A selected process routine: the entry the record's process field holds.
struct ProcessRoutine {
    ZTProcessEntry entry;
    bool operator==(const ProcessRoutine& other) const noexcept { return entry == other.entry; }
    bool operator!=(const ProcessRoutine& other) const noexcept { return entry != other.entry; }
};

// A routine that an EV_CALLBACK event names by its entry address.
struct CallbackRoutine {
    zt::CallbackEntry entry;
};

// ProcessRoutineOf<&Module::Routine>(): the process routine for a member.
template <auto Member>
constexpr ProcessRoutine ProcessRoutineOf() noexcept {
    return ProcessRoutine{&zt::ProcessThunk<Member>};
}

// CallbackRoutineOf<&Module::Routine>(): the callback routine for a member.
template <auto Member>
constexpr CallbackRoutine CallbackRoutineOf() noexcept {
    return CallbackRoutine{&zt::CallbackThunk<Member>};
}

#endif
