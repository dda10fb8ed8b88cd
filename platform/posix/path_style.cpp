/*
 * Selects POSIX path rules for output naming on this platform.
 */
#include "application/output_naming.h"

namespace korvane::application {

PathStyle NativePathStyle() { return PathStyle::kPosix; }

}  // namespace korvane::application
