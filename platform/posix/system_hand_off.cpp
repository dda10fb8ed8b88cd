#include "conversion/output/hand_off.h"

namespace korvane {

// glibc's std::mutex and std::condition_variable already wait on futexes,
// in the process: the portable backend is the system's own.
const HandOffBackend* SystemHandOffs() { return nullptr; }

}  // namespace korvane
