// The memo of stage outputs on its own: which values it answers for after
// each kind of change. Through the samples a wrong answer here seldom shows
// (w varies with f only in its last bits, which move a sample's tangent cell
// once in many billions of draws), so the memo's answers are checked
// directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "noise/pipeline/StageMemo.h"

namespace {

using noise::StageMemo;

constexpr int32_t kNone = StageMemo::kNoIndex;
constexpr uint32_t kSparse = 1, kOtherSparse = 2, kGain = 3, kOtherGain = 4, kRange = 5, kOtherRange = 6;

// A whole setting whose w came from this arctangent index.
void Setting(StageMemo& memo, uint32_t sparse, uint32_t gain, uint32_t range, int32_t atan_index) {
    memo.SetSparse(sparse, 0.5, 1.0);
    memo.SetGain(gain, 2.0);
    memo.SetRange(range, 0.25, atan_index);
}

}  // namespace

TEST(StageMemo, KeepsTheArctangentIndexOfWOnlyUnderItsSparse) {
    struct Case {
        std::string what;
        std::function<void(StageMemo&)> after;  // applied to a memo holding kSparse, kGain, kRange at index 7
        int32_t index_held;  // the one index HoldsAngle answers for, or none
    };
    const std::vector<Case> cases = {
        {"the setting itself", [](StageMemo&) {}, 7},
        {"a new Gain", [](StageMemo& m) { m.SetGain(kOtherGain, 3.0); }, 7},
        {"a new Sparse", [](StageMemo& m) { m.SetSparse(kOtherSparse, 0.7, 1.5); }, kNone},
        {"the same Sparse set again", [](StageMemo& m) { m.SetSparse(kSparse, 0.5, 1.0); }, kNone},
        {"a w whose index is unknown", [](StageMemo& m) { m.SetRange(kOtherRange, 0.3, StageMemo::kNoIndex); }, kNone},
        {"a w of another index", [](StageMemo& m) { m.SetRange(kOtherRange, 0.3, 8); }, 8},
        {"forgotten", [](StageMemo& m) { m.Invalidate(); }, kNone},
        {"another setting under another Sparse, then this one recalled",
         [](StageMemo& m) {
             Setting(m, kOtherSparse, kGain, kRange, 9);
             m.Recall(kSparse, kGain, kRange);
         },
         7},
        {"another setting under another Sparse at index 7",
         [](StageMemo& m) { Setting(m, kOtherSparse, kGain, kRange, 7); }, 7},
        {"another Sparse with index 7 kept, this one's Gain and Range after it",
         [](StageMemo& m) {
             Setting(m, kOtherSparse, kGain, kRange, 7);
             m.SetSparse(kSparse, 0.5, 1.0);
             m.SetGain(kGain, 2.0);
         },
         kNone},
    };
    for (const Case& c : cases) {
        StageMemo memo;
        EXPECT_FALSE(memo.HoldsAngle(7)) << "a new memo";
        Setting(memo, kSparse, kGain, kRange, 7);
        c.after(memo);
        for (const int32_t index : {7, 8}) EXPECT_EQ(memo.HoldsAngle(index), index == c.index_held) << c.what;
    }
}
