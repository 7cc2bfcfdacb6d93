// The CLAP plug-ins' saved state, checked before DPF's loader sees it. DPF
// 1.6's loader takes whatever it can parse and says it loaded, so a
// truncated, corrupt or foreign blob would half-load or change nothing and
// still report success. Here the host's stream is read whole into a bounded
// buffer, checked against the form DPF's writer gives a Krakle state, and
// only then handed to DPF's loader; anything else is refused and the
// plug-in keeps what it had.
//
// The form (docs/formats.md): fields that each end in a zero byte, then the
// byte 0xFE and (as DPF writes it) one zero byte:
//   __dpf_program__ N __dpf_parameters_begin__ (SYMBOL VALUE)... __dpf_parameters_end__
// N a factory preset's index; every parameter symbol of ParameterTexts.h
// exactly once, in any order; an integer parameter's VALUE a decimal integer,
// another's a decimal number ("%.12g" in the C locale: no inf, no nan),
// each within its control's documented range. (A release that adds a
// parameter must still take states without it: sessions keep them.)
#ifndef KRAKLE_DPF_CLAPSTATE_H
#define KRAKLE_DPF_CLAPSTATE_H

#include <clap/ext/state.h>

#include <cstddef>
#include <cstdint>

namespace krakle_dpf {

// A Krakle state is about 150 bytes; a stream holding more than this is no
// Krakle state (and is not read further).
constexpr size_t kMaxStateBytes = 4096;

// True when bytes[0, size) are one whole Krakle state in the form above.
bool IsKrakleState(const uint8_t* bytes, size_t size) noexcept;

// The state extension's load, in front of DPF's (dpf_state, of the
// plug-in dpf): reads stream to its end, at most kMaxStateBytes; a whole
// Krakle state goes to DPF's loader and its answer is returned. Anything
// else (a read error, too many bytes, a blob that fails the check, a null
// stream) returns false and DPF's loader is not called. DPF's loader runs
// with C's numbers, whatever locale the host set (as DPF's writer does).
bool LoadCheckedState(const clap_plugin_state_t& dpf_state, const clap_plugin_t* dpf,
                      const clap_istream_t* stream) noexcept;

}  // namespace krakle_dpf

#endif
