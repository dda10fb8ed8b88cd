#include "cli/console_text.h"

namespace korvane::cli {

// A terminal takes UTF-8 as it is.
void WriteText(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace korvane::cli
