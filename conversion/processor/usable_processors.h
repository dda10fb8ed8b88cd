// How many processors this process may run on at once: those its CPU mask
// allows, fewer where a container's CPU quota allows less, at least 1.
// Implemented in platform/.
#pragma once

namespace korvane {

int UsableProcessorCount();

}  // namespace korvane
