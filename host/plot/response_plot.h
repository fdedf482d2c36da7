#pragma once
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

// Writes the picture to `fd` (not closed); 0, or the errno of a failed write.
// An SVG carries the title as its <title> element too.
int WriteResponsePlot(const ResponsePlot& plot, PlotFormat format, int fd);

}  // namespace sonquet::host
