#include "sonquet/ui/slider_mapping.h"

#include <bit>

#include "sonquet/math/math.h"

namespace sonquet::ui {

namespace {

constexpr float kFrequencyScale = std::bit_cast<float>(0x3D4CCCCDu);  // float nearest 0.05
constexpr float kPositionScale = std::bit_cast<float>(0x3A83126Fu);   // float nearest 0.001

}  // namespace

int32_t FrequencyToPosition(int32_t frequencyHz) {
  // No logarithm below 1 Hz x 20: such a frequency sits at the bottom.
  if (frequencyHz <= 0) return 0;
  const float scaled = static_cast<float>(frequencyHz) * kFrequencyScale;
  return math::TruncateToInt32(math::Log(static_cast<double>(scaled)) * 1000.0);
}

int32_t PositionToFrequency(int32_t position) {
  const float scaled = static_cast<float>(position) * kPositionScale;
  const double frequencyHz = math::Exp(static_cast<double>(scaled)) * kLowestSliderFrequencyHz;
  return math::TruncateToInt32(frequencyHz);
}

OpeningPosition FrequencyOpeningPosition(int32_t frequencyHz) {
  const int32_t direct = FrequencyToPosition(frequencyHz);
  const bool inRange =
      frequencyHz >= kLowestSliderFrequencyHz && frequencyHz <= kHighestSliderFrequencyHz;
  if (!inRange) return {direct, false};  // the slider limits it
  if (direct >= 0 && direct <= kFrequencySliderMax && PositionToFrequency(direct) == frequencyHz) {
    return {direct, false};
  }
  // Both mappings truncate, so the direct position usually gives one step
  // less. The scale only rises: find the first position reaching it.
  int32_t low = 0;
  int32_t high = kFrequencySliderMax;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (PositionToFrequency(middle) < frequencyHz) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (PositionToFrequency(low) == frequencyHz) return {low, false};
  return {direct, true};
}

}  // namespace sonquet::ui
