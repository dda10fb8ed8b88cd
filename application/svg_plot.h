// The SVG picture of a waveform: a title, a framed plot area with a grid,
// labelled axes with units, and the trace.
#pragma once

#include <string>
#include <vector>

namespace korvane::application {

struct PlotAxis {
  std::string quantity;  // "Time", "Voltage", "Sample"
  std::string unit;      // "s", "V", "" (an SI prefix is put in front)
};

struct PlotData {
  std::vector<double> x;  // one entry per point, in drawing order
  std::vector<double> y;
  // The x extent to show; when xFrom == xTo, the extent of x.
  double xFrom = 0;
  double xTo = 0;
  PlotAxis xAxis;
  PlotAxis yAxis;
  std::string title;     // UTF-8
  std::string subtitle;  // UTF-8
};

// Picture size in SVG user units (pixels when rendered at 100 %).
inline constexpr int kPictureWidth = 1200;
inline constexpr int kPictureHeight = 600;
// Plot-area width: the number of columns worth decimating to.
inline constexpr int kPlotAreaWidth = 1070;

// x and y must be finite and of equal size.
std::string RenderSvgPlot(const PlotData& data);

}  // namespace korvane::application
