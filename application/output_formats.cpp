/*
 * Gathers the format descriptors into one list and answers lookups against it by name, by output
 * extension and by traits. One macro names the descriptors and is expanded twice, first into
 * declarations and then into the addresses that fill the list, so the two cannot drift apart. The
 * lookups and text builders walk that list in order, so its order settles the default format and
 * the sequence of names in messages.
 */
#include "application/output_format.h"

#include "application/output_naming.h"

namespace korvane::application {

// Each format's descriptor, defined in its own file in application/formats/; one
// line here adds it.
#define KORVANE_OUTPUT_FORMATS(FORMAT) \
  FORMAT(kTableFormat)                 \
  FORMAT(kCsvFormat)                   \
  FORMAT(kXlsxFormat)                  \
  FORMAT(kNpzFormat)                   \
  FORMAT(kMatFormat)                   \
  FORMAT(kSrFormat)                    \
  FORMAT(kWavFormat)                   \
  /* the end of the list */

#define KORVANE_DECLARE_FORMAT(descriptor) extern const OutputFormat descriptor;
// Without extern, each line would define a const object local to this file instead of referring to
// the one defined elsewhere.
KORVANE_OUTPUT_FORMATS(KORVANE_DECLARE_FORMAT)
#undef KORVANE_DECLARE_FORMAT

namespace {

// "a, b or c".
std::string ListOf(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

const std::vector<const OutputFormat*>& OutputFormats() {
#define KORVANE_ADDRESS_OF_FORMAT(descriptor) &descriptor,
  // Only addresses are stored, so building the list on the first call does not need the
  // descriptors to be initialised already.
  static const std::vector<const OutputFormat*> formats{
      KORVANE_OUTPUT_FORMATS(KORVANE_ADDRESS_OF_FORMAT)};
#undef KORVANE_ADDRESS_OF_FORMAT
  return formats;
}

const OutputFormat& DefaultFormat() { return *OutputFormats().front(); }

const OutputFormat* FormatNamed(const std::string& name) {
  for (const OutputFormat* format : OutputFormats()) {
    if (name == format->name) return format;
  }
  return nullptr;
}

const OutputFormat& FormatForOutputName(const std::string& output) {
  const OutputFormat* chosen = &DefaultFormat();
  for (const OutputFormat* format : OutputFormats()) {
    // The loop goes on after a match, so of two formats sharing an extension the later one would
    // win.
    if (format->has(kChosenByExtension) && EndsWithExtension(output, format->extension)) {
      chosen = format;
    }
  }
  return *chosen;
}

std::string FormatNameList(unsigned traits) {
  std::vector<std::string> names;
  for (const OutputFormat* format : OutputFormats()) {
    // With traits 0 this holds for every format.
    if ((format->traits & traits) == traits) names.push_back(format->name);
  }
  return ListOf(names);
}

std::string FormatExtensionList() {
  std::vector<std::string> extensions;
  for (const OutputFormat* format : OutputFormats()) {
    bool named = false;
    for (const std::string& extension : extensions) named = named || extension == format->extension;
    if (!named) extensions.push_back(format->extension);
  }
  return ListOf(extensions);
}

}  // namespace korvane::application
