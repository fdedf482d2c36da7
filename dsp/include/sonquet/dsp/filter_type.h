#pragma once
#include <cstdint>

namespace sonquet::dsp {

// The Variable Filters response; also the index of its entry in the dialog's
// list. Values outside 0..7 can come from the settings store: they have no
// design and filter to silence.
enum class FilterType : int32_t {
  GlobalPreamp = 0,  // flat level change
  Lowpass = 1,
  Highpass = 2,
  Bandpass = 3,  // 0 dB peak, scaled by the level
  Notch = 4,
  Lowshelf = 5,  // shelf slope 1; the same design as Bass Boost
  Highshelf = 6,
  Peaking = 7,
};

}  // namespace sonquet::dsp
