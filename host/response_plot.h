#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Draws a measured magnitude response beside its ideal one: dB over a
// logarithmic frequency axis, with grid, labels, a legend and a title.

namespace sonquet::host {

enum class PlotFormat { kPng, kSvg };

// By the file name's extension (.png, .svg, any case); nothing for others.
std::optional<PlotFormat> PlotFormatOf(const std::filesystem::path& file);

struct PlotCurve {
  std::string label;                 // the legend's text
  std::vector<double> frequencyHz;   // rising
  std::vector<double> magnitudeDb;   // -inf allowed: drawn at the bottom edge
};

struct ResponsePlot {
  std::string title;
  double lowestHz = 20.0;
  double highestHz = 24000.0;
  PlotCurve measured;  // solid
  PlotCurve ideal;     // dashed, drawn over the measured curve
};

// Writes the picture to `fd` (not closed); 0, or the errno of a failed write.
// An SVG carries the title as its <title> element too.
int WriteResponsePlot(const ResponsePlot& plot, PlotFormat format, int fd);

}  // namespace sonquet::host
