#include "plot/response_plot.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <numbers>

namespace sonquet::host {
namespace {

// Picture size in pixels (SVG points) and the panels' margins: the
// magnitude above, the difference below, one frequency axis under both.
constexpr double kWidth = 960;
constexpr double kHeight = 700;
constexpr double kLeft = 78;
constexpr double kRight = 24;
constexpr double kTop = 56;
constexpr double kMagnitudeBottom = 482;
constexpr double kDifferenceTop = 500;
constexpr double kBottom = 640;
constexpr double kFontSize = 13;
constexpr double kTitleSize = 16;
// The dB axis spans at most this much below the top, so a notch's -inf
// does not flatten the rest; at least this much, so a flat line has room.
constexpr double kWidestSpanDb = 90;
constexpr double kNarrowestSpanDb = 12;
constexpr double kDifferenceSpansDb[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,  2,
                                         5,    10,   20,   50,  100, 200};

struct Rgb {
  double r, g, b;
};
constexpr Rgb kMeasuredColour{0.10, 0.35, 0.75};
constexpr Rgb kIdealColour{0.90, 0.45, 0.05};
constexpr Rgb kGridColour{0.86, 0.86, 0.86};
constexpr Rgb kTextColour{0.10, 0.10, 0.10};
constexpr Rgb kZeroColour{0.55, 0.55, 0.55};
constexpr Rgb kNoteColour{0.75, 0.10, 0.10};

struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using Context = std::unique_ptr<cairo_t, ContextDestroy>;

// cairo's stream writes go to memory; the file gets the finished picture.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

int WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(wrote);
  }
  return 0;
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': escaped += "&amp;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// cairo draws text as glyph outlines: a <title> element after the opening
// <svg> tag gives the picture its title as text, for viewers and searches.
void InsertSvgTitle(std::string& svg, const std::string& title) {
  const size_t open = svg.find("<svg");
  if (open == std::string::npos) return;
  const size_t end = svg.find('>', open);
  if (end == std::string::npos) return;
  svg.insert(end + 1, "\n<title>" + XmlEscaped(title) + "</title>");
}

// Maps frequency and dB to one panel.
struct Axes {
  double lowHz, highHz, lowDb, highDb;
  double top, bottom;  // the panel's edges, in pixels
  double X(double hz) const {
    return kLeft + (kWidth - kLeft - kRight) * std::log(hz / lowHz) / std::log(highHz / lowHz);
  }
  double Y(double db) const {
    const double clamped = std::clamp(db, lowDb, highDb);
    return top + (bottom - top) * (highDb - clamped) / (highDb - lowDb);
  }
};

}  // namespace

DbRange MagnitudeRange(const ResponsePlot& plot) {
  double low = INFINITY, high = -INFINITY;
  const auto take = [&](double db) {
    if (!std::isfinite(db)) return;
    low = std::min(low, db);
    high = std::max(high, db);
  };
  for (const PlotCurve* curve : {&plot.measured, &plot.ideal}) {
    for (const double db : curve->magnitudeDb) take(db);
    take(curve->dcDb);
  }
  if (!std::isfinite(low)) low = high = 0.0;
  high = 5.0 * std::ceil((high + 1.0) / 5.0);
  low = 5.0 * std::floor((low - 1.0) / 5.0);
  low = std::clamp(low, high - kWidestSpanDb, high - kNarrowestSpanDb);
  return {low, high};
}

double DifferenceSpanDb(const PlotCurve& difference) {
  double largest = 0.0;
  for (const double db : difference.magnitudeDb) {
    if (!std::isnan(db)) largest = std::max(largest, std::abs(db));
  }
  for (const double span : kDifferenceSpansDb) {
    if (largest <= span) return span;
  }
  return std::end(kDifferenceSpansDb)[-1];
}

namespace {

void SetColour(cairo_t* cairo, Rgb colour) {
  cairo_set_source_rgb(cairo, colour.r, colour.g, colour.b);
}

// Text whose anchor point is (x, y): alignX 0 left, 0.5 centred, 1 right;
// vertically centred.
void Text(cairo_t* cairo, const std::string& text, double x, double y, double alignX) {
  cairo_text_extents_t extents;
  cairo_text_extents(cairo, text.c_str(), &extents);
  cairo_move_to(cairo, x - alignX * extents.x_advance, y - extents.y_bearing - extents.height / 2);
  cairo_show_text(cairo, text.c_str());
}

void VerticalText(cairo_t* cairo, const std::string& text, double x, double y) {
  cairo_save(cairo);
  cairo_translate(cairo, x, y);
  cairo_rotate(cairo, -std::numbers::pi / 2);
  Text(cairo, text, 0, 0, 0.5);
  cairo_restore(cairo);
}

std::string HzLabel(double hz) {
  char text[16];
  if (hz >= 1000) {
    std::snprintf(text, sizeof text, "%gk", hz / 1000);
  } else {
    std::snprintf(text, sizeof text, "%g", hz);
  }
  return text;
}

// A panel's frame, its frequency lines and its dB lines every `stepDb`
// (labelled), from the axes' top edge down to their bottom.
void DrawPanel(cairo_t* cairo, const Axes& axes, double stepDb, const std::string& title) {
  cairo_set_line_width(cairo, 1);
  SetColour(cairo, kGridColour);
  for (double decade = 1; decade <= axes.highHz; decade *= 10) {
    for (int digit = 1; digit <= 9; ++digit) {
      const double hz = decade * digit;
      if (hz < axes.lowHz || hz > axes.highHz) continue;
      cairo_move_to(cairo, std::round(axes.X(hz)) + 0.5, axes.top);
      cairo_line_to(cairo, std::round(axes.X(hz)) + 0.5, axes.bottom);
    }
  }
  // Counted in steps from the top, so a step like 0.1 adds up to no drift.
  const int lines = static_cast<int>(std::round((axes.highDb - axes.lowDb) / stepDb));
  const double firstDb = std::floor(axes.highDb / stepDb + 1e-9) * stepDb;
  for (int i = 0; i <= lines; ++i) {
    const double db = firstDb - i * stepDb;
    if (db < axes.lowDb - 1e-9) break;
    cairo_move_to(cairo, kLeft, std::round(axes.Y(db)) + 0.5);
    cairo_line_to(cairo, kWidth - kRight, std::round(axes.Y(db)) + 0.5);
  }
  cairo_stroke(cairo);

  SetColour(cairo, kTextColour);
  cairo_set_font_size(cairo, kFontSize);
  for (int i = 0; i <= lines; ++i) {
    const double db = firstDb - i * stepDb;
    if (db < axes.lowDb - 1e-9) break;
    char text[16];
    std::snprintf(text, sizeof text, "%g", std::abs(db) < 1e-9 ? 0.0 : db);
    Text(cairo, text, kLeft - 8, axes.Y(db), 1.0);
  }
  cairo_rectangle(cairo, kLeft + 0.5, axes.top + 0.5, kWidth - kLeft - kRight - 1,
                  axes.bottom - axes.top - 1);
  cairo_stroke(cairo);
  VerticalText(cairo, title, 22, (axes.top + axes.bottom) / 2);
}

void DrawFrequencyLabels(cairo_t* cairo, const Axes& axes) {
  SetColour(cairo, kTextColour);
  cairo_set_font_size(cairo, kFontSize);
  for (double decade = 1; decade <= axes.highHz; decade *= 10) {
    for (const int digit : {1, 2, 5}) {
      const double hz = decade * digit;
      if (hz < axes.lowHz || hz > axes.highHz) continue;
      Text(cairo, HzLabel(hz), axes.X(hz), kBottom + 14, 0.5);
    }
  }
  Text(cairo, "Frequency (Hz)", (kLeft + kWidth - kRight) / 2, kBottom + 40, 0.5);
}

// A polyline through the curve's points, broken where a value is NaN.
void DrawCurve(cairo_t* cairo, const Axes& axes, const PlotCurve& curve) {
  bool started = false;
  for (size_t i = 0; i < curve.frequencyHz.size(); ++i) {
    if (std::isnan(curve.magnitudeDb[i])) {
      started = false;
      continue;
    }
    const double x = axes.X(curve.frequencyHz[i]);
    const double y = axes.Y(curve.magnitudeDb[i]);
    if (started) {
      cairo_line_to(cairo, x, y);
    } else {
      cairo_move_to(cairo, x, y);
      started = true;
    }
  }
  cairo_stroke(cairo);
}

void DrawDots(cairo_t* cairo, const Axes& axes, const PlotCurve& curve, double radius) {
  for (size_t i = 0; i < curve.frequencyHz.size(); ++i) {
    if (std::isnan(curve.magnitudeDb[i])) continue;
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, axes.X(curve.frequencyHz[i]), axes.Y(curve.magnitudeDb[i]), radius, 0,
              2 * std::numbers::pi);
  }
  cairo_fill(cairo);
}

void ClipTo(cairo_t* cairo, const Axes& axes) {
  cairo_rectangle(cairo, kLeft, axes.top, kWidth - kLeft - kRight, axes.bottom - axes.top);
  cairo_clip(cairo);
}

// The legend: a row for each curve and, where the curves have values at
// 0 Hz, a row for the marks that show them at the left edge.
struct Legend {
  std::string dcText;  // empty: no marks
  double width, height;
};

std::string DbText(double db) {
  if (std::isinf(db)) return db < 0 ? "-inf dB" : "+inf dB";
  char text[32];
  // No "-0.00" for a hair below 0 dB.
  std::snprintf(text, sizeof text, "%.2f dB", std::abs(db) < 0.005 ? 0.0 : db);
  return text;
}

// "0 Hz, at the left edge: 15.00 dB", or both values where they differ.
std::string DcText(const ResponsePlot& plot) {
  const double measured = plot.measured.dcDb;
  const double ideal = plot.ideal.dcDb;
  if (std::isnan(measured) && std::isnan(ideal)) return {};
  std::string values;
  if (std::isnan(measured) || std::isnan(ideal)) {
    values = DbText(std::isnan(measured) ? ideal : measured);
  } else if (DbText(measured) == DbText(ideal)) {
    values = DbText(measured);
  } else {
    values = DbText(measured) + ", ideal " + DbText(ideal);
  }
  return "0 Hz, at the left edge: " + values;
}

constexpr double kLegendRow = 22;
constexpr double kLegendTextX = 50;  // past the sample line

Legend LegendOf(cairo_t* cairo, const ResponsePlot& plot) {
  Legend legend{DcText(plot), 0, 0};
  cairo_set_font_size(cairo, kFontSize);
  double widest = 0;
  for (const std::string& text : {plot.measured.label, plot.ideal.label, legend.dcText}) {
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, text.c_str(), &extents);
    widest = std::max(widest, extents.x_advance);
  }
  legend.width = kLegendTextX + widest + 10;
  legend.height = (legend.dcText.empty() ? 2 : 3) * kLegendRow + 2;
  return legend;
}

// Where the legend goes: the corner of the magnitude panel where it covers
// the fewest points of either curve (a shelf's top, a notch's floor). The
// marks at 0 Hz sit on the panel's edge, clear of it.
struct Box {
  double x, y, width, height;  // top left, size
  bool Holds(double px, double py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
};

Box LegendBox(const ResponsePlot& plot, const Axes& axes, const Legend& legend) {
  constexpr double kInset = 10;
  const double left = kLeft + kInset;
  const double right = kWidth - kRight - kInset - legend.width;
  const double top = axes.top + kInset;
  const double bottom = axes.bottom - kInset - legend.height;
  const double w = legend.width, h = legend.height;
  const Box corners[] = {{right, top, w, h}, {left, top, w, h}, {right, bottom, w, h},
                         {left, bottom, w, h}};
  const Box* best = &corners[0];
  size_t fewest = SIZE_MAX;
  for (const Box& box : corners) {
    size_t covered = 0;
    for (const PlotCurve* curve : {&plot.measured, &plot.ideal}) {
      for (size_t i = 0; i < curve->frequencyHz.size(); ++i) {
        if (std::isnan(curve->magnitudeDb[i])) continue;
        covered += box.Holds(axes.X(curve->frequencyHz[i]), axes.Y(curve->magnitudeDb[i]));
      }
    }
    if (covered < fewest) {
      fewest = covered;
      best = &box;
    }
  }
  return *best;
}

// The marks for a curve's value at 0 Hz, centred on (x, y): the measured
// one filled, the ideal one open.
void MeasuredMark(cairo_t* cairo, double x, double y) {
  SetColour(cairo, kMeasuredColour);
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, x, y, 4.5, 0, 2 * std::numbers::pi);
  cairo_fill(cairo);
}

void IdealMark(cairo_t* cairo, double x, double y) {
  SetColour(cairo, kIdealColour);
  cairo_set_line_width(cairo, 2);
  cairo_move_to(cairo, x, y - 6.5);
  cairo_line_to(cairo, x + 6.5, y);
  cairo_line_to(cairo, x, y + 6.5);
  cairo_line_to(cairo, x - 6.5, y);
  cairo_close_path(cairo);
  cairo_stroke(cairo);
}

// A logarithmic axis never reaches 0 Hz: the curves' values there are
// marked on the panel's left edge instead.
void DrawDcMarks(cairo_t* cairo, const ResponsePlot& plot, const Axes& axes) {
  if (!std::isnan(plot.ideal.dcDb)) IdealMark(cairo, kLeft, axes.Y(plot.ideal.dcDb));
  if (!std::isnan(plot.measured.dcDb)) MeasuredMark(cairo, kLeft, axes.Y(plot.measured.dcDb));
}

void DrawLegend(cairo_t* cairo, const ResponsePlot& plot, const Legend& legend, const Box& box) {
  cairo_set_source_rgba(cairo, 1, 1, 1, 0.85);
  cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
  cairo_fill(cairo);
  const double x = box.x + 10;
  const double y = box.y + 12;
  const double dash = 6;
  const std::pair<const PlotCurve*, Rgb> entries[] = {{&plot.measured, kMeasuredColour},
                                                      {&plot.ideal, kIdealColour}};
  for (size_t i = 0; i < 2; ++i) {
    const double row = y + kLegendRow * static_cast<double>(i);
    SetColour(cairo, entries[i].second);
    cairo_set_line_width(cairo, 2.5);
    cairo_set_dash(cairo, i == 1 ? &dash : nullptr, i == 1 ? 1 : 0, 0);
    cairo_move_to(cairo, x, row);
    cairo_line_to(cairo, x + 30, row);
    cairo_stroke(cairo);
    SetColour(cairo, kTextColour);
    Text(cairo, entries[i].first->label, x + kLegendTextX - 10, row, 0.0);
  }
  cairo_set_dash(cairo, nullptr, 0, 0);
  if (legend.dcText.empty()) return;
  const double row = y + 2 * kLegendRow;
  if (!std::isnan(plot.measured.dcDb)) MeasuredMark(cairo, x + 7, row);
  if (!std::isnan(plot.ideal.dcDb)) IdealMark(cairo, x + 23, row);
  SetColour(cairo, kTextColour);
  Text(cairo, legend.dcText, x + kLegendTextX - 10, row, 0.0);
}

void DrawMagnitude(cairo_t* cairo, const ResponsePlot& plot) {
  const DbRange range = MagnitudeRange(plot);
  const Axes axes{plot.lowestHz, plot.highestHz, range.lowDb, range.highDb, kTop,
                  kMagnitudeBottom};
  const double spanDb = range.highDb - range.lowDb;
  DrawPanel(cairo, axes, spanDb > 40 ? 10 : (spanDb > 15 ? 5 : 2), "Magnitude (dB)");

  cairo_save(cairo);
  ClipTo(cairo, axes);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  SetColour(cairo, kMeasuredColour);
  cairo_set_line_width(cairo, 3);
  DrawCurve(cairo, axes, plot.measured);
  const double dash = 6;
  SetColour(cairo, kIdealColour);
  cairo_set_line_width(cairo, 1.75);
  cairo_set_dash(cairo, &dash, 1, 0);
  DrawCurve(cairo, axes, plot.ideal);
  cairo_restore(cairo);
  DrawDcMarks(cairo, plot, axes);

  const Legend legend = LegendOf(cairo, plot);
  cairo_set_font_size(cairo, kFontSize);
  DrawLegend(cairo, plot, legend, LegendBox(plot, axes, legend));
}

void DrawDifference(cairo_t* cairo, const ResponsePlot& plot) {
  const double span = DifferenceSpanDb(plot.difference);
  const Axes axes{plot.lowestHz, plot.highestHz, -span, span, kDifferenceTop, kBottom};
  DrawPanel(cairo, axes, span / 2, "Difference (dB)");

  cairo_save(cairo);
  ClipTo(cairo, axes);
  SetColour(cairo, kZeroColour);
  cairo_set_line_width(cairo, 1);
  cairo_move_to(cairo, kLeft, std::round(axes.Y(0)) + 0.5);
  cairo_line_to(cairo, kWidth - kRight, std::round(axes.Y(0)) + 0.5);
  cairo_stroke(cairo);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  SetColour(cairo, kMeasuredColour);
  cairo_set_line_width(cairo, 1.5);
  DrawCurve(cairo, axes, plot.difference);
  DrawDots(cairo, axes, plot.difference, 1.75);
  cairo_restore(cairo);

  cairo_set_font_size(cairo, kFontSize);
  cairo_text_extents_t extents;
  cairo_text_extents(cairo, plot.difference.label.c_str(), &extents);
  const double labelRight = kWidth - kRight - 8;
  cairo_set_source_rgba(cairo, 1, 1, 1, 0.85);
  cairo_rectangle(cairo, labelRight - extents.x_advance - 6, kDifferenceTop + 3,
                  extents.x_advance + 12, 18);
  cairo_fill(cairo);
  SetColour(cairo, kTextColour);
  Text(cairo, plot.difference.label, labelRight, kDifferenceTop + 12, 1.0);
  DrawFrequencyLabels(cairo, axes);
}

void Draw(cairo_t* cairo, const ResponsePlot& plot) {
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_paint(cairo);
  cairo_select_font_face(cairo, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  DrawMagnitude(cairo, plot);
  DrawDifference(cairo, plot);

  SetColour(cairo, kTextColour);
  cairo_set_font_size(cairo, kTitleSize);
  cairo_select_font_face(cairo, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  if (plot.note.empty()) {
    Text(cairo, plot.title, kWidth / 2, kTop / 2, 0.5);
    return;
  }
  Text(cairo, plot.title, kWidth / 2, kTop / 2 - 9, 0.5);
  cairo_select_font_face(cairo, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // A long note is set smaller rather than cut off at the picture's edges.
  cairo_set_font_size(cairo, kFontSize);
  cairo_text_extents_t extents;
  cairo_text_extents(cairo, plot.note.c_str(), &extents);
  const double room = kWidth - 2 * kRight;
  if (extents.x_advance > room) cairo_set_font_size(cairo, kFontSize * room / extents.x_advance);
  SetColour(cairo, kNoteColour);
  Text(cairo, plot.note, kWidth / 2, kTop / 2 + 11, 0.5);
}

}  // namespace

std::optional<PlotFormat> PlotFormatOf(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return PlotFormat::kPng;
  if (extension == ".svg") return PlotFormat::kSvg;
  return std::nullopt;
}

int WriteResponsePlot(const ResponsePlot& plot, PlotFormat format, int fd) {
  std::string bytes;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (format == PlotFormat::kSvg) {
    const Surface surface(cairo_svg_surface_create_for_stream(Append, &bytes, kWidth, kHeight));
    {
      const Context cairo(cairo_create(surface.get()));
      Draw(cairo.get(), plot);
    }
    cairo_surface_finish(surface.get());
    status = cairo_surface_status(surface.get());
    InsertSvgTitle(bytes, plot.title);
  } else {
    const Surface surface(cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(kWidth), static_cast<int>(kHeight)));
    {
      const Context cairo(cairo_create(surface.get()));
      Draw(cairo.get(), plot);
    }
    status = cairo_surface_write_to_png_stream(surface.get(), Append, &bytes);
  }
  // One picture a run: the font caches go now, so a leak checker at exit
  // sees none of them (they are no leak otherwise).
  cairo_debug_reset_static_data();
  FcFini();
  // Drawing fails only for want of memory.
  if (status != CAIRO_STATUS_SUCCESS) return ENOMEM;
  return WriteAll(fd, bytes);
}

}  // namespace sonquet::host
