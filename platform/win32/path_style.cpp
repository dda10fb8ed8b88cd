/*
 * Selects Windows path rules for the output naming code.
 */
#include "application/output_naming.h"

namespace korvane::application {

PathStyle NativePathStyle() { return PathStyle::kWindows; }

}  // namespace korvane::application
