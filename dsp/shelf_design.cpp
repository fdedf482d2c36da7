/*
 * Turns a shelf's amplitude and the sine and cosine of its corner angle into shared terms, then
 * into low- or high-shelf coefficients, each scaled by k so that the a0 term is 1. DesignBassShelf
 * chains the three steps for the bass shelf.
 */
#include "shelf_design.h"

#include "design_terms.h"
#include "sonquet/math/math.h"

namespace sonquet::dsp {

ShelfTerms MakeShelfTerms(double A, double sn, double cs) {
  ShelfTerms t;
  t.A = A;
  t.Ap = A + 1.0;
  t.Am = A - 1.0;
  t.Apc = t.Ap * cs;
  t.Amc = t.Am * cs;
  const double beta = math::Sqrt((A * A + 1.0) - t.Am * t.Am);
  t.bs = beta * sn;
  return t;
}

BiquadDesign DesignLowShelf(const ShelfTerms& t) {
  // k is 1 / a0. At 0 dB (A = 1, Am = 0) each b word equals its a word and b0 is 1: b1 = a1 = -4
  // cs k and b2 = a2 = (2 - bs) k, so the response is flat.
  const double k = 1.0 / ((t.bs + t.Amc) + t.Ap);
  const double apMinusAmc = t.Ap - t.Amc;
  BiquadDesign d;
  d.a1 = ((t.Apc + t.Am) * k) * -2.0;
  d.a2 = ((t.Amc + t.Ap) - t.bs) * k;
  d.b0 = ((apMinusAmc + t.bs) * t.A) * k;
  d.b1 = (((t.Am - t.Apc) * t.A) * 2.0) * k;
  d.b2 = ((apMinusAmc - t.bs) * t.A) * k;
  return d;
}

BiquadDesign DesignHighShelf(const ShelfTerms& t) {
  const double k = 1.0 / ((t.Ap - t.Amc) + t.bs);
  BiquadDesign d;
  d.a1 = ((t.Am - t.Apc) * k) * 2.0;
  d.a2 = ((t.Ap - t.Amc) - t.bs) * k;
  d.b0 = (((t.bs + t.Amc) + t.Ap) * t.A) * k;
  d.b1 = (((t.Apc + t.Am) * t.A) * -2.0) * k;
  d.b2 = (((t.Amc + t.Ap) - t.bs) * t.A) * k;
  return d;
}

BiquadDesign DesignBassShelf(int32_t sampleRate, int32_t frequencyHz, int32_t gainDb) {
  const double A = ShelfAmplitude(gainDb);
  const AngleTerms angle = MakeAngleTerms(sampleRate, frequencyHz);
  return DesignLowShelf(MakeShelfTerms(A, angle.sn, angle.cs));
}

}  // namespace sonquet::dsp
