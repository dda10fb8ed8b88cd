/*
 * Tells the output naming code to use POSIX path rules.
 */
#include "cli/output_naming.h"

namespace korvane::cli {

PathStyle NativePathStyle() { return PathStyle::kPosix; }

}  // namespace korvane::cli
