#pragma once
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Draws a measured magnitude response beside its ideal one: dB over a
// logarithmic frequency axis, with grid, labels, a legend and a title, and
// below it, on the same frequency axis, the measured curve minus the ideal.

namespace sonquet::host {

enum class PlotFormat { kPng, kSvg };

// By the file name's extension (.png, .svg, any case); nothing for others.
std::optional<PlotFormat> PlotFormatOf(const std::filesystem::path& file);

struct PlotCurve {
  std::string label;                 // the legend's text
  std::vector<double> frequencyHz;   // rising
  std::vector<double> magnitudeDb;   // beyond the axis at its edge; NaN: a gap
  double dcDb = NAN;                 // at 0 Hz: a mark at the left edge; NaN: none
};

struct ResponsePlot {
  std::string title;
  std::string note;  // under the title, when not empty
  double lowestHz = 20.0;
  double highestHz = 24000.0;
  PlotCurve measured;    // solid
  PlotCurve ideal;       // dashed, drawn over the measured curve
  PlotCurve difference;  // measured minus ideal, in dB, in the lower panel
};

// The span of the magnitude axis, from the finite values of both curves:
// values beyond it are drawn at its edge.
struct DbRange {
  double lowDb, highDb;
};
DbRange MagnitudeRange(const ResponsePlot& plot);

// The difference axis spans +-this: the first of 0.01, 0.02, 0.05 ... 200
// dB that holds every finite difference, so a close agreement is not blown
// up into noise and a large departure is not cut off; an infinite one (a
// silent output) takes the widest. Beyond it, values are drawn at its edge.
double DifferenceSpanDb(const PlotCurve& difference);

// Writes the picture to `fd` (not closed); 0, or the errno of a failed write.
// An SVG carries the title as its <title> element too.
int WriteResponsePlot(const ResponsePlot& plot, PlotFormat format, int fd);

}  // namespace sonquet::host
