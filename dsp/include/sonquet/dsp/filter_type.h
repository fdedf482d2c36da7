#pragma once
#include <cstdint>

namespace sonquet::dsp {

// The Variable Filters response; also the index of its entry in the dialog's
// list. Values outside 0..7 can come from the settings store: they have no
// design and filter to silence.
enum class FilterType : int32_t {
  kGlobalPreamp = 0,  // flat level change
  kLowpass = 1,
  kHighpass = 2,
  kBandpass = 3,  // 0 dB peak, scaled by the level
  kNotch = 4,
  kLowshelf = 5,  // shelf slope 1; the same design as Bass Boost
  kHighshelf = 6,
  kPeaking = 7,
};

}  // namespace sonquet::dsp
