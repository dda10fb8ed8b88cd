/*
 * Turns a series of points into the text of one SVG picture. RenderSvgPlot turns away data that
 * cannot be drawn and hands the rest to a SvgPicture, which fixes both axis ranges on construction
 * and then appends element after element to one string. The ranges come first because grid, labels
 * and trace are all placed through them. SVG paints in document order, so the order of the
 * appending calls decides what covers what.
 */
#include "application/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "application/axis_ticks.h"

namespace korvane::application {

namespace {

// The plot area spans 100 to 1170 across and 70 to 520 down; the strips left of it and below it
// hold the tick labels and axis titles.
constexpr double kLeft = 100;
constexpr double kTop = 70;
constexpr double kWidth = kPlotAreaWidth;
constexpr double kHeight = 450;
constexpr int kTargetTicks = 10;

// text with XML's special characters escaped (it is valid UTF-8 already;
// conversion/input/unicode_text.h makes it so).
std::string EscapedXml(const std::string& text) {
  // Goes byte by byte: the bytes of a multi-byte UTF-8 character are 0x80 and up, so they match no
  // case. Without the cast to unsigned char they could count as negative, hence below 0x20, and
  // turn into spaces.
  std::string xml;
  for (const char c : text) {
    switch (c) {
      case '&': xml += "&amp;"; break;
      case '<': xml += "&lt;"; break;
      case '>': xml += "&gt;"; break;
      case '"': xml += "&quot;"; break;
      default:
        // Control characters are not allowed in XML at all.
        xml += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return xml;
}

std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// XOf and YOf divide by high - low, which is why RangeOf widens flat data.
struct Range {
  double low;
  double high;
};

// The data's extent, widened when it is a single value (a flat trace).
Range RangeOf(const std::vector<double>& values, double margin) {
  Range range{values.front(), values.front()};
  for (const double v : values) {
    range.low = std::min(range.low, v);
    range.high = std::max(range.high, v);
  }
  double extent = range.high - range.low;
  // Equality counts as flat, which all-zero data needs (0 against 0). Values that are all 5 get an
  // extent of 1 and the range 4.5 to 5.5; all 0 gives -1 to 1.
  if (!(extent > std::max(std::fabs(range.low), std::fabs(range.high)) * 1e-12)) {
    extent = range.low != 0 ? std::fabs(range.low) * 0.2 : 2.0;
    const double middle = (range.low + range.high) / 2;
    return {middle - extent / 2, middle + extent / 2};
  }
  // With a margin of 0.05, data from 0 to 10 gives -0.5 to 10.5.
  return {range.low - extent * margin, range.high + extent * margin};
}

// Prefix "m" and unit "s" give "Time (ms)"; with both empty the quantity stands without brackets.
std::string AxisTitle(const PlotAxis& axis, const SiPrefix& prefix) {
  const std::string unit = std::string(prefix.symbol) + axis.unit;
  return unit.empty() ? axis.quantity : axis.quantity + " (" + unit + ")";
}

class SvgPicture {
 public:
  // Only the reference is kept, so data must outlive the picture. An xFrom not below xTo falls
  // back to the extent of x, without a margin; y gets 5 % at each end to keep peaks off the frame.
  explicit SvgPicture(const PlotData& data)
      : data_(data),
        xRange_(data.xFrom < data.xTo ? Range{data.xFrom, data.xTo} : RangeOf(data.x, 0)),
        yRange_(RangeOf(data.y, 0.05)) {}

  std::string Render() {
    svg_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kPictureWidth) +
            "\" height=\"" + std::to_string(kPictureHeight) + "\" viewBox=\"0 0 " +
            std::to_string(kPictureWidth) + " " + std::to_string(kPictureHeight) +
            "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    svg_ += "<title>" + EscapedXml(data_.title) + "</title>\n";
    svg_ += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(kPictureWidth) + "\" height=\"" +
            std::to_string(kPictureHeight) + "\" fill=\"white\"/>\n";
    // The trace goes over the grid, and the frame comes last so that its line stays whole.
    Titles();
    GridAndTicks();
    Trace();
    svg_ += "<rect x=\"" + Coordinate(kLeft) + "\" y=\"" + Coordinate(kTop) + "\" width=\"" +
            Coordinate(kWidth) + "\" height=\"" + Coordinate(kHeight) +
            "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>\n";
    svg_ += "</svg>\n";
    return svg_;
  }

 private:
  double XOf(double x) const {
    return kLeft + (x - xRange_.low) / (xRange_.high - xRange_.low) * kWidth;
  }
  // SVG's y grows downwards, so the low end maps to 520 and the high end to 70. On a range of -0.5
  // to 10.5, 0 lands at 520 - 0.5 / 11 * 450 = 499.5.
  double YOf(double y) const {
    return kTop + kHeight - (y - yRange_.low) / (yRange_.high - yRange_.low) * kHeight;
  }

  void Titles() {
    svg_ += "<text x=\"" + Coordinate(kLeft + kWidth / 2) +
            "\" y=\"32\" text-anchor=\"middle\" font-size=\"22\" font-weight=\"bold\">" +
            EscapedXml(data_.title) + "</text>\n";
    svg_ += "<text x=\"" + Coordinate(kLeft + kWidth / 2) +
            "\" y=\"54\" text-anchor=\"middle\" font-size=\"13\" fill=\"#555555\">" +
            EscapedXml(data_.subtitle) + "</text>\n";
  }

  void GridAndTicks() {
    const Ticks xTicks = RoundTicks(xRange_.low, xRange_.high, kTargetTicks);
    const Ticks yTicks = RoundTicks(yRange_.low, yRange_.high, kTargetTicks / 2 + 3);
    // One prefix per axis, chosen from the end farther from zero, serves its labels and its title
    // alike, so numbers and unit agree.
    const SiPrefix xPrefix = PrefixFor(std::max(std::fabs(xRange_.low), std::fabs(xRange_.high)));
    const SiPrefix yPrefix = PrefixFor(std::max(std::fabs(yRange_.low), std::fabs(yRange_.high)));
    const std::string bottom = Coordinate(kTop + kHeight);

    // Lines and labels are gathered in the same loops but kept apart, so that the labels can
    // follow all the lines, the zero line included.
    std::string grid = "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    std::string labels = "<g font-size=\"13\" fill=\"#222222\">\n";
    for (const double value : xTicks.values) {
      const std::string x = Coordinate(XOf(value));
      grid += "<line x1=\"" + x + "\" y1=\"" + Coordinate(kTop) + "\" x2=\"" + x + "\" y2=\"" +
              bottom + "\"/>\n";
      labels += "<text x=\"" + x + "\" y=\"" + Coordinate(kTop + kHeight + 20) +
                "\" text-anchor=\"middle\">" + TickLabel(value, xTicks.step, xPrefix) + "</text>\n";
    }
    for (const double value : yTicks.values) {
      const std::string y = Coordinate(YOf(value));
      grid += "<line x1=\"" + Coordinate(kLeft) + "\" y1=\"" + y + "\" x2=\"" +
              Coordinate(kLeft + kWidth) + "\" y2=\"" + y + "\"/>\n";
      // A text's y is its baseline; 4.5 lower brings the digits about level with their grid line.
      labels += "<text x=\"" + Coordinate(kLeft - 8) + "\" y=\"" + Coordinate(YOf(value) + 4.5) +
                "\" text-anchor=\"end\">" + TickLabel(value, yTicks.step, yPrefix) + "</text>\n";
    }
    svg_ += grid + "</g>\n";
    if (yRange_.low < 0 && yRange_.high > 0) {
      const std::string y = Coordinate(YOf(0));
      svg_ += "<line x1=\"" + Coordinate(kLeft) + "\" y1=\"" + y + "\" x2=\"" +
              Coordinate(kLeft + kWidth) + "\" y2=\"" + y +
              "\" stroke=\"#999999\" stroke-width=\"1\"/>\n";
    }
    svg_ += labels + "</g>\n";
    svg_ += "<text x=\"" + Coordinate(kLeft + kWidth / 2) + "\" y=\"" +
            Coordinate(kTop + kHeight + 48) + "\" text-anchor=\"middle\" font-size=\"15\">" +
            EscapedXml(AxisTitle(data_.xAxis, xPrefix)) + "</text>\n";
    const std::string yCenter = Coordinate(kTop + kHeight / 2);
    svg_ += "<text x=\"28\" y=\"" + yCenter + "\" text-anchor=\"middle\" font-size=\"15\" " +
            "transform=\"rotate(-90 28 " + yCenter + ")\">" +
            EscapedXml(AxisTitle(data_.yAxis, yPrefix)) + "</text>\n";
  }

  void Trace() {
    // Cuts the line at the plot area when xFrom and xTo show only part of the data.
    svg_ += "<clipPath id=\"plot-area\"><rect x=\"" + Coordinate(kLeft) + "\" y=\"" +
            Coordinate(kTop) + "\" width=\"" + Coordinate(kWidth) + "\" height=\"" +
            Coordinate(kHeight) + "\"/></clipPath>\n";
    svg_ +=
        "<polyline clip-path=\"url(#plot-area)\" fill=\"none\" stroke=\"#1f5fbf\" "
        "stroke-width=\"1.2\" stroke-linejoin=\"round\" points=\"";
    for (std::size_t i = 0; i < data_.x.size(); ++i) {
      if (i != 0) svg_ += ' ';
      svg_ += Coordinate(XOf(data_.x[i])) + "," + Coordinate(YOf(data_.y[i]));
    }
    svg_ += "\"/>\n";
    // A short record is a few dots a line alone would hide (one sample draws
    // no line at all).
    if (data_.x.size() > kMostDots) return;
    svg_ += "<g fill=\"#1f5fbf\">\n";
    for (std::size_t i = 0; i < data_.x.size(); ++i) {
      svg_ += "<circle cx=\"" + Coordinate(XOf(data_.x[i])) + "\" cy=\"" +
              Coordinate(YOf(data_.y[i])) + "\" r=\"2.5\"/>\n";
    }
    svg_ += "</g>\n";
  }

  static constexpr std::size_t kMostDots = 100;

  const PlotData& data_;
  Range xRange_;
  Range yRange_;
  std::string svg_;
};

}  // namespace

std::string RenderSvgPlot(const PlotData& data) {
  // RangeOf needs a first value, and Trace reads y by the indices of x.
  if (data.x.empty() || data.x.size() != data.y.size()) return "";
  return SvgPicture(data).Render();
}

}  // namespace korvane::application
