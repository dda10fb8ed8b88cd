#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "application/size_text.h"

namespace korvane::cli {

namespace {

constexpr int kFewestBarCells = 10;
// Of the name, at least this much is kept before figures are dropped.
constexpr int kNameCellsKept = 8;

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Duration(double seconds) {
  // Rounded before splitting, so 59.6 s becomes 1:00, not 0:60; 3725 s gives 1:02:05.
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
  // Below 10000 the count stays exact; 12345 becomes 12.3k.
  if (count < 10000) return std::to_string(count);
  if (count < 1000000) return Printed("%.1fk", value / 1e3);
  if (count < 1000000000) return Printed("%.1fM", value / 1e6);
  return Printed("%.2fG", value / 1e9);
}

std::string RenderProgressLine(const std::string& name, const ProgressSnapshot& snapshot,
                               int columns, const char* counted) {
  const int room = std::max(columns - 1, 20);
  // The figures after the percent, in the order shown, each with its rank:
  // in a narrow terminal the highest ranks go first, so that what is left
  // is whole (the count, then the time left, then the speed).
  struct Figure {
    std::string text;
    int rank;
  };
  std::vector<Figure> figures;
  if (snapshot.loading) {
    figures.push_back({"  reading", 0});
  } else {
    figures.push_back({"  " + CompactCount(snapshot.rowsDone) + " " + counted, 1});
    if (snapshot.megabytesPerSecond >= 0) {
      figures.push_back({Printed("  %.1f MB/s", snapshot.megabytesPerSecond), 3});
    }
    figures.push_back(
        {"  " + (snapshot.secondsLeft >= 0 ? Duration(snapshot.secondsLeft) : "-:--") + " left",
         2});
  }
  const auto figuresUpTo = [&](int rank) {
    std::string text = Printed(" %3.0f%%", snapshot.percent);
    for (const Figure& figure : figures) {
      if (figure.rank <= rank) text += figure.text;
    }
    return text;
  };
  // Room for the shortest bar and the start of a name (or all of a short one).
  const int nameWanted = std::min(static_cast<int>(name.size()), kNameCellsKept);
  int rank = 3;
  while (rank > 0 &&
         static_cast<int>(figuresUpTo(rank).size()) + 3 + kFewestBarCells + nameWanted > room) {
    --rank;
  }
  const std::string shownFigures = figuresUpTo(rank);

  // The bar takes what the name and figures leave, 10 to 30 cells.
  std::string shownName = name;
  const int fixed = static_cast<int>(shownFigures.size()) + 3;  // " [" and "]"
  const int barCells =
      std::clamp(room - fixed - static_cast<int>(shownName.size()), kFewestBarCells, 30);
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
  line += "]" + shownFigures;
  if (static_cast<int>(line.size()) > room) line.resize(static_cast<std::size_t>(room));
  return line;
}

std::string RenderFinishedLine(const std::string& input, const std::string& output,
                               const FinishedCount& count, std::int64_t bytesWritten,
                               double seconds) {
  std::string line =
      input + " -> " + output + ": " + std::to_string(count.count) + " " + count.counted;
  if (count.count != 1) line += 's';
  if (count.summarisedSamples > count.count) {
    line += " summarising " + std::to_string(count.summarisedSamples) + " samples";
  }
  return line + ", " + application::SizeText(bytesWritten) + " in " + Printed("%.2f s", seconds);
}

}  // namespace korvane::cli
