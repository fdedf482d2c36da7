#pragma once
#include <cstdint>

#include "sonquet/settings/settings_table.h"

// The frequency slider's logarithmic scale: position p stands for
// 20 x e^(p / 1000) Hz, 0..7000 for 20..21932 Hz. Each step is rounded in the
// precision it is written in (single, then double) so every target agrees.

namespace sonquet::ui {

inline constexpr int32_t kFrequencySliderMax = 7000;
// The frequencies at positions 0 and kFrequencySliderMax, Hz: the
// settings' own range.
inline constexpr int32_t kLowestSliderFrequencyHz = settings::LowestWhole(settings::Setting::kFrequency);
inline constexpr int32_t kHighestSliderFrequencyHz =
    settings::HighestWhole(settings::Setting::kFrequency);
// One position per dB over the settings' range; position = gain + 50.
inline constexpr int32_t kGainSliderOffset = -settings::LowestWhole(settings::Setting::kGain);
inline constexpr int32_t kGainSliderMax =
    settings::HighestWhole(settings::Setting::kGain) + kGainSliderOffset;

// ln(frequency x 0.05) x 1000, truncated; 0 for a frequency of 0 or less.
int32_t FrequencyToPosition(int32_t frequencyHz);

// e^(position x 0.001) x 20, truncated.
int32_t PositionToFrequency(int32_t position);

// Where the slider opens for `frequencyHz`. Opening a dialog must not move a
// frequency the slider can show: within 20..21932 Hz this is a position that
// gives the frequency back, and where none does the frequency is to be left
// as it is until the user moves the slider. Outside that range the slider
// limits it.
struct OpeningPosition {
  int32_t position;
  bool leaveFrequency;  // no position gives it back: do not write it
};
OpeningPosition FrequencyOpeningPosition(int32_t frequencyHz);

}  // namespace sonquet::ui
