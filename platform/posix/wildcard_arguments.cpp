#include "cli/wildcard_arguments.h"

namespace korvane::cli {

// The shell has expanded them already; a pattern that reaches the program
// was quoted, or matched nothing.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  return arguments;
}

}  // namespace korvane::cli
