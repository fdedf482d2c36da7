#pragma once
#include "sonquet/dsp/biquad_design.h"

// Terms the low and high shelves (shelf slope 1) share.

namespace sonquet::dsp {

struct ShelfTerms {
  double A;    // 10^(gain / 40)
  double Ap;   // A + 1
  double Am;   // A - 1
  double Apc;  // Ap cos(w0)
  double Amc;  // Am cos(w0)
  double bs;   // sqrt(2A) sin(w0), with sqrt(2A) formed as sqrt((A A + 1) - Am Am)
};

ShelfTerms MakeShelfTerms(double A, double sn, double cs);

BiquadDesign DesignLowShelf(const ShelfTerms& t);
BiquadDesign DesignHighShelf(const ShelfTerms& t);

}  // namespace sonquet::dsp
