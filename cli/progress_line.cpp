#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "application/size_text.h"

namespace korvane::cli {

namespace {

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Duration(double seconds) {
  const long long whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::string CompactCount(std::int64_t count) {
  const double value = static_cast<double>(count);
  if (count < 10000) return std::to_string(count);
  if (count < 1000000) return Printed("%.1fk", value / 1e3);
  if (count < 1000000000) return Printed("%.1fM", value / 1e6);
  return Printed("%.2fG", value / 1e9);
}

std::string RenderProgressLine(const std::string& name, const ProgressSnapshot& snapshot,
                               int columns) {
  std::string figures = Printed(" %3.0f%%", snapshot.percent);
  if (snapshot.percent < kLoadedPercent) {
    figures += "  reading";
  } else {
    figures += "  " + CompactCount(snapshot.rowsDone) + " rows";
    if (snapshot.megabytesPerSecond >= 0) {
      figures += Printed("  %.1f MB/s", snapshot.megabytesPerSecond);
    }
    figures +=
        "  " + (snapshot.secondsLeft >= 0 ? Duration(snapshot.secondsLeft) : "-:--") + " left";
  }

  const int room = std::max(columns - 1, 20);
  // The bar takes what the name and figures leave, 10 to 30 cells.
  std::string shownName = name;
  const int fixed = static_cast<int>(figures.size()) + 3;  // " [" and "]"
  const int barCells = std::clamp(room - fixed - static_cast<int>(shownName.size()), 10, 30);
  const int nameRoom = std::max(room - fixed - barCells, 0);
  if (static_cast<int>(shownName.size()) > nameRoom) {
    // Cut at a character: a UTF-8 name's tail starts after its continuation
    // bytes (10xxxxxx), not inside a character.
    std::size_t tail = name.size() - static_cast<std::size_t>(std::max(nameRoom - 3, 0));
    while (tail < name.size() && (static_cast<unsigned char>(name[tail]) & 0xC0) == 0x80) ++tail;
    shownName = nameRoom > 3 ? "..." + name.substr(tail) : "";
  }
  const int filled = barCells * snapshot.percent / 100;
  std::string line = shownName + (shownName.empty() ? "[" : " [");
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(barCells - filled), '-');
  line += "]" + figures;
  if (static_cast<int>(line.size()) > room) line.resize(static_cast<std::size_t>(room));
  return line;
}

std::string RenderFinishedLine(const std::string& input, const std::string& output,
                               std::int64_t rows, std::int64_t bytesWritten, double seconds) {
  return input + " -> " + output + ": " + std::to_string(rows) +
         (rows == 1 ? " row, " : " rows, ") + application::SizeText(bytesWritten) + " in " +
         Printed("%.2f s", seconds);
}

}  // namespace korvane::cli
