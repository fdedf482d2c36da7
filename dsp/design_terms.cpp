/*
 * Computes the starting terms every biquad design uses: the sine and cosine of the normalised
 * angle, and amplitudes from whole decibels.
 */
#include "design_terms.h"

#include "sonquet/math/math.h"

namespace sonquet::dsp {

AngleTerms MakeAngleTerms(int32_t sampleRate, int32_t frequencyHz) {
  // For 60 Hz at 44100 Hz: 60 x 2 pi = 376.99, divided by 44100 gives w0 of about 0.008549.
  const double w0 = (static_cast<double>(frequencyHz) * kTwoPi) / static_cast<double>(sampleRate);
  return {math::Sin(w0), math::Cos(w0)};
}

double ShelfAmplitude(int32_t gainDb) {
  return math::Pow(10.0, static_cast<double>(gainDb) * kShelfGainFactor);
}

double LevelAmplitude(int32_t gainDb) {
  return math::Pow(10.0, static_cast<double>(gainDb) * kLevelGainFactor);
}

}  // namespace sonquet::dsp
