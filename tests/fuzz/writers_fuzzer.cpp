// Every writer through the one conversion call, and the plot, on arbitrary
// waveform files. The first bytes choose the format (or the plot), the
// request's options, whether an output is already there, and the input's
// name; the rest is the file. A failure must leave the folder as it was:
// no new output, an earlier one unchanged, no file left beside it. A
// success must leave a file its own format's reader would take (see
// file_structure.h), and the appended table the earlier content before it.
#include <dirent.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "application/convert_request.h"
#include "application/output_format.h"
#include "application/plot_picture.h"
#include "conversion/input/wave_header.h"
#include "tests/fuzz/file_structure.h"

namespace {

using namespace korvane;
using namespace korvane::application;
using namespace korvane::fuzz;

// The fuzzer's own folder for its inputs and outputs, removed at exit.
std::string g_folder;

void RemoveFolder() {
  if (g_folder.empty()) return;
  DIR* dir = opendir(g_folder.c_str());
  if (dir != nullptr) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") std::remove((g_folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(g_folder.c_str());
  g_folder.clear();
}

void Check(bool condition, const std::string& what) {
  if (!condition) {
    std::fprintf(stderr, "writers fuzzer: %s\n", what.c_str());
    RemoveFolder();
    std::abort();
  }
}

void CheckSound(const std::string& problem, const char* format) {
  Check(problem.empty(), std::string(format) + ": " + problem);
}

std::set<std::string> FolderNames() {
  std::set<std::string> names;
  DIR* dir = opendir(g_folder.c_str());
  Check(dir != nullptr, "the folder went");
  while (const dirent* entry = readdir(dir)) names.insert(entry->d_name);
  closedir(dir);
  return names;
}

bool ReadFile(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *content = text.str();
  return true;
}

void WriteFile(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  Check(static_cast<bool>(out), "cannot write " + path);
}

// The lines of text, each split at its commas: every line ends with a line
// feed, and each has fields fields.
std::string TextTableProblem(const std::string& text, std::size_t fields, std::int64_t lines) {
  if (text.empty() || text.back() != '\n') return "does not end with a line feed";
  std::int64_t counted = 0;
  std::size_t commas = 0;
  for (char c : text) {
    if (c == ',') ++commas;
    if (c == '\n') {
      if (commas + 1 != fields) return "line " + std::to_string(counted) + " with other fields";
      commas = 0;
      ++counted;
    }
  }
  if (counted != lines) return std::to_string(counted) + " lines for " + std::to_string(lines);
  return "";
}

// The output of a success, in its own format.
void CheckOutput(const OutputFormat& format, const std::string& earlier, const std::string& output,
                 const ConvertOutcome& outcome) {
  const std::string name = format.name;
  if (name == "table") {
    Check(output.compare(0, earlier.size(), earlier) == 0, "table: earlier content changed");
    CheckSound(TextTableProblem(output.substr(earlier.size()), 6, outcome.rowsWritten + 1),
               "table");
  } else if (name == "csv") {
    // Time and amplitude, or time and the lowest, highest and mean amplitude
    // of each row's samples.
    const std::size_t fields = outcome.rowsWritten < outcome.samplesConverted ? 4 : 2;
    CheckSound(TextTableProblem(output, fields, outcome.rowsWritten + 1), "csv");
  } else if (name == "npz" || name == "sr") {
    CheckSound(ZipProblem(output, nullptr), format.name);
  } else if (name == "xlsx") {
    std::map<std::string, std::string> parts;
    CheckSound(ZipProblem(output, &parts), "xlsx");
    Check(parts.count("[Content_Types].xml") == 1, "xlsx: no [Content_Types].xml");
    for (const auto& [part, text] : parts) {
      const bool xml = part.size() > 4 && (part.compare(part.size() - 4, 4, ".xml") == 0 ||
                                           part.compare(part.size() - 5, 5, ".rels") == 0);
      if (xml) CheckSound(XmlProblem(text), ("xlsx " + part).c_str());
    }
  } else if (name == "mat") {
    CheckSound(MatLevel5Problem(output), "mat");
  } else if (name == "wav") {
    CheckSound(WavProblem(output, outcome.samplesConverted), "wav");
  } else {
    Check(false, "a format the fuzzer does not know: " + name);
  }
}

// What the input's first bytes choose.
struct Choice {
  const OutputFormat* format = nullptr;  // null: the plot
  bool overwrite = false;
  bool outputExists = false;
  std::int64_t rows = 0;
  bool wavVolts = false;
  bool whole = false;
  std::string inputName = "input.wfm";
};

// Takes the choices from the front of data; false when too short for them.
bool Choose(const std::uint8_t*& data, std::size_t& size, Choice* choice) {
  if (size < 3) return false;
  const std::vector<const OutputFormat*>& formats = OutputFormats();
  const std::size_t pick = data[0] % (formats.size() + 1);
  choice->format = pick < formats.size() ? formats[pick] : nullptr;
  const std::uint8_t flags = data[1];
  choice->overwrite = (flags & 1) != 0;
  choice->outputExists = (flags & 2) != 0;
  if ((flags & 4) != 0) choice->rows = static_cast<std::int8_t>(data[2]);
  choice->wavVolts = (flags & 8) != 0;
  choice->whole = (flags & 16) != 0;
  data += 3;
  size -= 3;
  if ((flags & 32) != 0 && size > 0) {
    // Any bytes but the separator and NUL: names that are not UTF-8 or hold
    // control characters reach the texts of every format.
    const std::size_t length = data[0] % 16;
    if (size < 1 + length) return false;
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
      const char c = static_cast<char>(data[1 + i]);
      name += c == '/' || c == '\0' ? '_' : c;
    }
    if (name != "." && name != ".." && !name.empty()) choice->inputName = name + ".wfm";
    data += 1 + length;
    size -= 1 + length;
  }
  return true;
}

// Draws the plot as korvane-convert does; true on success.
bool DrawPlot(const Choice& choice, const std::string& input, const std::string& picture) {
  WaveRecord record;
  std::vector<SamplePoint> points;
  WindowProblem windowProblem = WindowProblem::kNone;
  const ConversionResult loaded = ReadPlotPoints(input, SampleByteLimit(choice.whole),
                                                 SampleWindow{}, &record, &points, &windowProblem);
  if (!loaded.ok()) return false;
  return WritePicture(picture, RenderSvgPlot(PlotDataFor(input, record, points)),
                      choice.overwrite) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && *temporary ? temporary : "/tmp") +
                        "/korvane-writers-fuzz.XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
  g_folder = pattern;
  std::atexit(&RemoveFolder);
  __sanitizer_set_death_callback(&RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Choice choice;
  if (!Choose(data, size, &choice)) return 0;
  const std::string input = g_folder + "/" + choice.inputName;
  const std::string extension = choice.format != nullptr ? choice.format->extension : ".svg";
  const std::string output = g_folder + "/output" + extension;
  WriteFile(input, reinterpret_cast<const char*>(data), size);
  const std::string earlier = choice.outputExists ? "EARLIER\n" : "";
  if (choice.outputExists) WriteFile(output, earlier.data(), earlier.size());
  const std::set<std::string> before = FolderNames();

  bool succeeded = false;
  ConvertOutcome outcome;
  if (choice.format == nullptr) {
    succeeded = DrawPlot(choice, input, output);
  } else {
    ConvertRequest request;
    request.input = input;
    request.output = output;
    request.format = choice.format;
    request.overwrite = choice.overwrite;
    request.rows = choice.rows;
    request.wavVolts = choice.wavVolts;
    request.whole = choice.whole;
    outcome = Convert(request);
    succeeded = outcome.succeeded();
    Check(outcome.failure.kind != FailureKind::kModule,
          "the writer's module is missing: " + outcome.failure.reason);
    const bool refused = choice.outputExists && !choice.format->appends() && !choice.overwrite;
    if (refused) Check(!succeeded, "an existing output replaced without overwrite");
    // The two tables take any samples.
    if (size > kHeaderSize && ValidateRequest(request) == RequestProblem::kNone && !refused &&
        (choice.format->appends() || std::string(choice.format->name) == "csv")) {
      Check(succeeded, std::string(choice.format->name) +
                           " of a readable file failed: " + outcome.failure.reason);
    }
  }
  if (size <= kHeaderSize) Check(!succeeded, "a file without samples converted");

  const std::set<std::string> after = FolderNames();
  std::string written;
  const bool exists = ReadFile(output, &written);
  if (succeeded) {
    Check(exists, "a success left no output");
    // The output is the one name a success may add.
    std::set<std::string> expected = before;
    expected.insert("output" + extension);
    Check(after == expected, "a success left another file beside its output");
    if (choice.format != nullptr) {
      CheckOutput(*choice.format, earlier, written, outcome);
    } else {
      CheckSound(XmlProblem(written), "plot");
      Check(written.find("<svg") != std::string::npos, "plot: no svg element");
    }
  } else {
    Check(after == before, "a failure left the folder changed");
    Check(exists == choice.outputExists, "a failure left an output");
    Check(written == earlier, "a failure changed the earlier output");
  }
  std::remove(input.c_str());
  std::remove(output.c_str());
  return 0;
}
