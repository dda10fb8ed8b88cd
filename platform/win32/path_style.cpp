/*
 * Tells the output naming code to use Windows path rules.
 */
#include "cli/output_naming.h"

namespace korvane::cli {

PathStyle NativePathStyle() { return PathStyle::kWindows; }

}  // namespace korvane::cli
