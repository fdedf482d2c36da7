#pragma once
#include <cstdint>

#include "sonquet/dsp/has_vector_pass.h"
#include "sonquet/dsp/kernel_words.h"

// On x86-64 a recursive kernel's fast pass runs in two parts. SSE2 forms the
// feed-forward sum b0 x + b1 x1 + b2 x2 of two samples at a time, so the one
// scalar multiplier is left with a1 y1 and a2 y2, and the sample-to-sample
// chain is a multiply, a subtract and a shift. Elsewhere (ARM) the scalar
// block loop does it all. dsp/CMakeLists.txt builds dsp/vector_pass.cpp for
// x86-64 targets only and writes kHasVectorPass (has_vector_pass.h) to match.

namespace sonquet::dsp::detail {

// One fast pass of `frames` (1..kBlockFrames) interleaved frames through the
// five-term sum `words`, the same y as the scalar fast pass. When every y
// fitted 32 bits it writes the samples, advances `history` and returns true;
// otherwise it returns false and has changed neither, so the pass can be
// redone in place with y saturating. Defined only where kHasVectorPass.
template <int kChannels>
bool RunVectorPass(const FiveTermWords& words, ChannelHistory (&history)[kChannels],
                   int16_t* samples, int32_t frames);

}  // namespace sonquet::dsp::detail
