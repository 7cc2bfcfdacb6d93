// A 32-bit float WAV file, written whole or not at all.
#ifndef KRAKLE_TESTS_HOSTS_FLOATWAV_H
#define KRAKLE_TESTS_HOSTS_FLOATWAV_H

#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

// channels[c][i] is frame i of channel c (every channel the same length);
// written to a temporary file beside path, then renamed over it. False when
// the file could not be written (path untouched).
bool WriteFloatWav(const std::string& path, const std::vector<std::vector<float>>& channels, uint32_t rate);

}  // namespace hosts

#endif
