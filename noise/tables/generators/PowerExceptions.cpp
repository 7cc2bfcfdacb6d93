// krakle_power_exceptions: the float Sparse patterns where glibc's pow rounds
// 2^(-s) otherwise than to the nearest double, written as the checked-in
// table the formats' power step reads (noise/tables/GlibcPowerExceptions.h),
// and the proof that the step gives glibc's f.
//
//   krakle_power_exceptions --write FILE
//       every one of the 2^32 patterns against glibc's pow, the exceptions
//       written whole through a file beside FILE renamed into place;
//   krakle_power_exceptions --check [--step N] [--threads T]
//       f of the compiled-in step (SparseCurve, SparseCurveArray and the
//       array form of every kernel set the processor runs, each lane type,
//       as the formats' noise library has them) against 1.0 - pow(2.0, -s)
//       for every N-th pattern and every exception, exit 1 naming the first
//       that differs; prints the digest of glibc's f over those patterns;
//   krakle_power_exceptions --digest [--step N] [--threads T]
//       only the digest of the compiled-in step's f over the same patterns,
//       for a target without glibc to be compared with glibc's (exit 1 where
//       an array form differs from the scalar step).
//
// --write and --check call the platform's pow: they are built and run on
// Linux x86-64, with glibc's FMA variant (a processor with FMA).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "noise/NoiseConstants.h"
#include "noise/RenderPath.h"
#include "noise/math/GlibcPower.h"
#include "noise/math/NoiseBits.h"
#include "noise/math/SparseCurve.h"
#include "noise/tables/generators/WholeFile.h"

namespace {

constexpr uint64_t kPatterns = uint64_t{1} << 32;
constexpr uint64_t kChunk = uint64_t{1} << 16;
// Every kStride-th exception is a checkpoint: a lookup walks at most this
// many steps after a binary search over the checkpoints.
constexpr int kStride = 32;

double SparseOf(uint32_t pattern) { return static_cast<double>(noise::FloatOf(pattern)) * noise::kSparseScale; }
double GlibcF(double s) { return 1.0 - std::pow(2.0, -s); }

// Runs work(first, end, results) over the patterns [0, 2^32) in chunks on
// threads threads; each thread's results are its own.
template <class Result, class Work>
std::vector<Result> InParallel(unsigned threads, Work work) {
    std::vector<Result> results(threads);
    std::atomic<uint64_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (;;) {
                const uint64_t chunk = next.fetch_add(1);
                if (chunk * kChunk >= kPatterns) return;
                work(chunk * kChunk, chunk * kChunk + kChunk, results[t]);
            }
        });
    }
    for (auto& thread : pool) thread.join();
    return results;
}

std::vector<uint32_t> FindExceptions(unsigned threads, bool& sound) {
    struct Found {
        std::vector<uint32_t> patterns;
        uint64_t unsound = 0;
    };
    auto found = InParallel<Found>(threads, [](uint64_t first, uint64_t end, Found& out) {
        for (uint64_t pattern = first; pattern < end; ++pattern) {
            const double s = SparseOf(static_cast<uint32_t>(pattern));
            const uint64_t want = noise::BitsOf(GlibcF(s));
            if (noise::BitsOf(noise::GlibcSparseCurveRule(s, false)) == want) continue;
            out.patterns.push_back(static_cast<uint32_t>(pattern));
            // glibc's result must be the other neighbour, or no table helps.
            if (noise::BitsOf(noise::GlibcSparseCurveRule(s, true)) != want) {
                if (out.unsound++ < 5)
                    std::fprintf(stderr, "pattern 0x%08x: glibc's f %a is neither neighbour\n",
                                 static_cast<unsigned>(pattern), GlibcF(s));
            }
        }
    });
    std::vector<uint32_t> all;
    sound = true;
    for (const Found& part : found) {
        all.insert(all.end(), part.patterns.begin(), part.patterns.end());
        if (part.unsound) sound = false;
    }
    std::sort(all.begin(), all.end());
    return all;
}

template <class T>
void WriteArray(std::ostringstream& out, const char* type, const char* name, const std::vector<T>& values,
                int per_line) {
    out << "constexpr " << type << " " << name << "[" << values.size() << "] = {\n";
    for (size_t i = 0; i < values.size(); ++i) {
        out << (i % per_line == 0 ? "    " : " ") << static_cast<unsigned long>(values[i]) << ",";
        if (i % per_line == static_cast<size_t>(per_line) - 1 || i + 1 == values.size()) out << "\n";
    }
    out << "};\n";
}

std::string Header(const std::vector<uint32_t>& exceptions) {
    std::vector<uint32_t> checkpoint_patterns;
    std::vector<uint32_t> checkpoint_offsets;
    std::vector<uint16_t> steps;
    for (size_t i = 0; i < exceptions.size(); ++i) {
        if (i % kStride == 0) {
            checkpoint_patterns.push_back(exceptions[i]);
            checkpoint_offsets.push_back(static_cast<uint32_t>(steps.size()));
        }
        if (i + 1 == exceptions.size()) break;
        const uint32_t step = exceptions[i + 1] - exceptions[i];
        if (step < 65536) {
            steps.push_back(static_cast<uint16_t>(step));
        } else {
            steps.push_back(0);
            steps.push_back(static_cast<uint16_t>(step >> 16));
            steps.push_back(static_cast<uint16_t>(step & 0xFFFFu));
        }
    }
    if (steps.empty()) steps.push_back(0);  // no array of length 0
    if (checkpoint_patterns.empty()) {
        checkpoint_patterns.push_back(0);
        checkpoint_offsets.push_back(0);
    }
    std::ostringstream out;
    out << "// The float Sparse patterns where glibc's pow (Linux x86-64, the FMA variant)\n"
           "// rounds 2^(-s) to the other neighbour of the nearest double: the exceptions\n"
           "// of the formats' power step (noise/math/GlibcPower.h). Written by\n"
           "// krakle_power_exceptions --write; its --check holds the step to glibc's pow.\n"
           "#ifndef KRAKLE_NOISE_TABLES_GLIBCPOWEREXCEPTIONS_H\n"
           "#define KRAKLE_NOISE_TABLES_GLIBCPOWEREXCEPTIONS_H\n\n"
           "#include <cstdint>\n\n"
           "namespace glibc_power {\n\n";
    out << "constexpr int32_t kExceptionCount = " << exceptions.size() << ";\n";
    out << "constexpr int32_t kStride = " << kStride << ";\n";
    out << "constexpr int32_t kCheckpointCount = " << (exceptions.empty() ? 0 : checkpoint_patterns.size())
        << ";\n\n";
    WriteArray(out, "uint32_t", "kCheckpointPatterns", checkpoint_patterns, 8);
    out << "\n";
    WriteArray(out, "uint32_t", "kCheckpointOffsets", checkpoint_offsets, 8);
    out << "\n";
    WriteArray(out, "uint16_t", "kSteps", steps, 16);
    out << "\n}  // namespace glibc_power\n\n#endif\n";
    return out.str();
}

int Write(const char* path, unsigned threads) {
    bool sound = false;
    const std::vector<uint32_t> exceptions = FindExceptions(threads, sound);
    if (!sound) {
        std::fprintf(stderr, "krakle_power_exceptions: glibc's pow is not within one neighbour everywhere\n");
        return 1;
    }
    const int status = WriteWholeFile("krakle_power_exceptions", path, Header(exceptions));
    if (status != 0) return status;
    std::printf("%s: %zu exceptions\n", path, exceptions.size());
    return 0;
}

// A digest of f over patterns in order: FNV-1a over their bits, per chunk,
// the chunks' digests folded in chunk order, so threads do not change it.
struct Digest {
    uint64_t value = 1469598103934665603u;
    void Add(uint64_t bits) {
        for (int i = 0; i < 8; ++i) {
            value ^= (bits >> (8 * i)) & 0xFFu;
            value *= 1099511628211u;
        }
    }
};

// f of the array form of every kernel set this processor runs, for s, one
// array per set in the order of AllKernelSets().
std::vector<std::vector<double>> KernelSetsF(const std::vector<double>& s) {
    std::vector<std::vector<double>> f;
    for (const noise::KernelSet& set : noise::AllKernelSets()) {
        if (!set.supported) continue;
        f.emplace_back(s.size());
        set.kernels->sparse_curve_array(s.data(), f.back().data(), static_cast<int32_t>(s.size()));
    }
    return f;
}

// The first set of KernelSetsF whose f[i] is not want, or null.
const char* SetDiffering(const std::vector<std::vector<double>>& f, size_t i, uint64_t want) {
    size_t index = 0;
    for (const noise::KernelSet& set : noise::AllKernelSets()) {
        if (!set.supported) continue;
        if (noise::BitsOf(f[index++][i]) != want) return set.name();
    }
    return nullptr;
}

struct CheckResult {
    std::vector<std::pair<uint64_t, uint64_t>> chunk_digests;  // chunk, digest
    uint64_t checked = 0;
    uint64_t differences = 0;
};

// Every step-th pattern: f of the compiled-in step (scalar, array and every
// kernel set's array), and with compare, glibc's f beside it; the digest is
// of want (glibc's f with compare, the step's scalar f without).
int CheckOrDigest(uint64_t step, unsigned threads, bool compare) {
    auto results = InParallel<CheckResult>(threads, [step, compare](uint64_t first, uint64_t end, CheckResult& out) {
        std::vector<double> s;
        std::vector<uint32_t> patterns;
        for (uint64_t pattern = (first + step - 1) / step * step; pattern < end; pattern += step) {
            patterns.push_back(static_cast<uint32_t>(pattern));
            s.push_back(SparseOf(static_cast<uint32_t>(pattern)));
        }
        std::vector<double> f(s.size());
        noise::SparseCurveArray(s.data(), f.data(), static_cast<int32_t>(s.size()));
        const std::vector<std::vector<double>> f_sets = KernelSetsF(s);
        Digest digest;
        for (size_t i = 0; i < s.size(); ++i) {
            const uint64_t scalar = noise::BitsOf(noise::SparseCurve(s[i]));
            const uint64_t array = noise::BitsOf(f[i]);
            uint64_t want = scalar;
            if (compare) {
                want = noise::BitsOf(GlibcF(s[i]));
                const char* set = SetDiffering(f_sets, i, want);
                if (scalar != want || array != want || set) {
                    if (out.differences++ < 5)
                        std::fprintf(stderr,
                                     "pattern 0x%08x: glibc's f %a, SparseCurve %a, SparseCurveArray %a%s%s\n",
                                     static_cast<unsigned>(patterns[i]), noise::DoubleOf(want),
                                     noise::DoubleOf(scalar), f[i], set ? ", differing in kernel set " : "",
                                     set ? set : "");
                }
            } else if (array != scalar || SetDiffering(f_sets, i, scalar)) {
                ++out.differences;
            }
            digest.Add(want);
            ++out.checked;
        }
        out.chunk_digests.emplace_back(first / kChunk, digest.value);
    });
    std::vector<std::pair<uint64_t, uint64_t>> chunks;
    uint64_t checked = 0;
    uint64_t differences = 0;
    for (const CheckResult& part : results) {
        chunks.insert(chunks.end(), part.chunk_digests.begin(), part.chunk_digests.end());
        checked += part.checked;
        differences += part.differences;
    }
    std::sort(chunks.begin(), chunks.end());
    Digest folded;
    for (const auto& chunk : chunks) folded.Add(chunk.second);

    // Every exception too, whatever the step: the scalar step one by one,
    // the array forms over all of them at once.
    const noise::PowerExceptionTable table = noise::GlibcPowerExceptions();
    uint64_t exceptions_checked = 0;
    if (compare) {
        const uint64_t before = differences;
        std::vector<uint32_t> found;
        std::vector<double> s_found;
        uint32_t at = 0;
        int32_t offset = 0;
        for (int32_t i = 0; i < table.exceptions; ++i) {
            if (i % table.stride == 0) {
                at = table.checkpoint_patterns[i / table.stride];
                offset = static_cast<int32_t>(table.checkpoint_offsets[i / table.stride]);
            }
            const double s = SparseOf(at);
            if (!noise::IsPowerException(table, at) ||
                noise::BitsOf(noise::SparseCurve(s)) != noise::BitsOf(GlibcF(s))) {
                if (differences++ - before < 5)
                    std::fprintf(stderr, "exception 0x%08x: not found or not glibc's f\n", static_cast<unsigned>(at));
            }
            found.push_back(at);
            s_found.push_back(s);
            ++exceptions_checked;
            if (i + 1 < table.exceptions) {
                uint32_t next = table.steps[offset++];
                if (next == 0) {
                    next = (static_cast<uint32_t>(table.steps[offset]) << 16) | table.steps[offset + 1];
                    offset += 2;
                }
                at += next;
            }
        }
        std::vector<double> f_found(s_found.size());
        noise::SparseCurveArray(s_found.data(), f_found.data(), static_cast<int32_t>(s_found.size()));
        const std::vector<std::vector<double>> f_sets = KernelSetsF(s_found);
        for (size_t i = 0; i < found.size(); ++i) {
            const uint64_t want = noise::BitsOf(GlibcF(s_found[i]));
            const char* set = SetDiffering(f_sets, i, want);
            if (noise::BitsOf(f_found[i]) != want || set) {
                if (differences++ - before < 5)
                    std::fprintf(stderr, "exception 0x%08x: not glibc's f in %s\n", static_cast<unsigned>(found[i]),
                                 set ? set : "SparseCurveArray");
            }
        }
    }
    std::printf("patterns checked: %llu (every %llu-th of 2^32)%s\n", static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(step), compare ? ", against glibc's pow" : "");
    if (compare)
        std::printf("exceptions checked: %llu of %d\n", static_cast<unsigned long long>(exceptions_checked),
                    table.exceptions);
    std::printf("kernel sets checked:");
    for (const noise::KernelSet& set : noise::AllKernelSets())
        std::printf(" %s%s", set.name(), set.supported ? "" : " (not on this processor)");
    std::printf("\n");
    std::printf("differences: %llu\n", static_cast<unsigned long long>(differences));
    std::printf("digest: %016llx\n", static_cast<unsigned long long>(folded.value));
    return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc >= 2 ? argv[1] : "";
    const char* path = nullptr;
    uint64_t step = 1;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    int i = 2;
    if (std::strcmp(mode, "--write") == 0 && argc >= 3) path = argv[i++];
    for (; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc) {
            step = std::strtoull(argv[++i], &end, 10);
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::strtoul(argv[++i], &end, 10));
        } else {
            end = argv[i];
        }
        if (end == nullptr || *end != '\0' || step == 0 || step > kPatterns || threads == 0) {
            mode = "";
            break;
        }
    }
    if (std::strcmp(mode, "--write") == 0 && path) return Write(path, threads);
    if (std::strcmp(mode, "--check") == 0) return CheckOrDigest(step, threads, true);
    if (std::strcmp(mode, "--digest") == 0) return CheckOrDigest(step, threads, false);
    std::fprintf(stderr,
                 "usage: krakle_power_exceptions --write FILE [--threads T]\n"
                 "       krakle_power_exceptions --check|--digest [--step N] [--threads T]\n");
    return 2;
}
