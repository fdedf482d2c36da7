/*
 * Designs the double coefficients of each Variable Filters type from rate, corner, gain and q.
 * TermsAsRun then rewrites a design into the words its kernel actually multiplies by. Lowpass,
 * highpass, bandpass and notch share one resonant denominator, the shelves come from shelf_design,
 * the preamp is b0 alone, and any other type keeps the default words.
 */
#include "design_terms.h"
#include "shelf_design.h"
#include "sonquet/dsp/biquad_design.h"

namespace sonquet::dsp {

namespace {

// a1 and a2 of types 1 to 4 (denominator 1 + alpha), with k = 1 / (1 + alpha).
struct ResonantDenominator {
  double k;
  double a1;
  double a2;
};

ResonantDenominator MakeResonantDenominator(double alpha, double cs) {
  const double k = 1.0 / (alpha + 1.0);
  return {k, (cs * -2.0) * k, (1.0 - alpha) * k};
}

}  // namespace

BiquadDesign DesignVariableFilter(FilterType type, int32_t sampleRate, int32_t frequencyHz,
                                  int32_t gainDb, double q) {
  BiquadDesign d;  // undefined words stay 0
  if (type == FilterType::kGlobalPreamp) {
    d.b0 = LevelAmplitude(gainDb);
    return d;
  }
  const AngleTerms angle = MakeAngleTerms(sampleRate, frequencyHz);
  const double sn = angle.sn;
  const double cs = angle.cs;
  const double alpha = sn / (q * 2.0);

  switch (type) {
    case FilterType::kLowpass:
    case FilterType::kHighpass:
    case FilterType::kBandpass:
    case FilterType::kNotch: {
      const double V = LevelAmplitude(gainDb);
      const ResonantDenominator den = MakeResonantDenominator(alpha, cs);
      d.a1 = den.a1;
      d.a2 = den.a2;
      if (type == FilterType::kLowpass) {
        // b0 is half of b1, and TermsAsRun sets b2 = b0, so the taps are V(1 - cs)k times 1/2, 1,
        // 1/2.
        d.b1 = (V * (1.0 - cs)) * den.k;
        d.b0 = d.b1 * 0.5;
      } else if (type == FilterType::kHighpass) {
        d.b1 = -((V * (cs + 1.0)) * den.k);
        d.b0 = d.b1 * -0.5;
      } else if (type == FilterType::kBandpass) {
        d.b0 = (V * den.k) * alpha;
      } else {
        d.b0 = V * den.k;
        // b1 is V(-2 cs)k and b0 is V k, so with b2 = b0 the numerator is V(1 - 2cs z^-1 + z^-2).
        d.b1 = V * den.a1;  // the double, not its Q24 word
      }
      return d;
    }
    case FilterType::kLowshelf:
      return DesignLowShelf(MakeShelfTerms(ShelfAmplitude(gainDb), sn, cs));
    case FilterType::kHighshelf:
      return DesignHighShelf(MakeShelfTerms(ShelfAmplitude(gainDb), sn, cs));
    case FilterType::kPeaking: {
      const double A = ShelfAmplitude(gainDb);
      // u = alpha / A is the denominator's alpha. b1 stays 0 here because TermsAsRun sets it to
      // a1: the numerator's middle term equals the denominator's.
      const double u = alpha / A;
      const double k = 1.0 / (u + 1.0);
      d.a1 = (cs * -2.0) * k;
      d.a2 = (1.0 - u) * k;
      d.b0 = ((A * alpha) + 1.0) * k;
      d.b2 = (1.0 - (A * alpha)) * k;
      return d;
    }
    default:
      return d;  // no design: the kernel writes silence
  }
}

// Applies the substitutions that kernels.h assumes (b2 = b0, b2 = -b0, b1 = a1, preamp b0 only),
// so a design's words agree term by term with the sum its kernel runs.
BiquadDesign TermsAsRun(FilterType type, BiquadDesign d) {
  switch (type) {
    case FilterType::kGlobalPreamp:
      return {0.0, 0.0, d.b0, 0.0, 0.0};
    case FilterType::kLowpass:
    case FilterType::kHighpass:
    case FilterType::kNotch:
      d.b2 = d.b0;
      return d;
    case FilterType::kBandpass:
      d.b1 = 0.0;
      d.b2 = -d.b0;
      return d;
    case FilterType::kPeaking:
      d.b1 = d.a1;
      return d;
    case FilterType::kLowshelf:
    case FilterType::kHighshelf:
      return d;
  }
  // A type outside the cases, which runs as silence, comes back unchanged.
  return d;
}

}  // namespace sonquet::dsp
