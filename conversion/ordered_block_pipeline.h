// Formats the blocks of a table on worker threads while earlier blocks are
// written, handing them to the writer strictly in order. A fixed number of
// block buffers is in flight, so memory stays bounded whatever the input size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace korvane {

struct BlockPipelineSettings {
  std::int64_t blockCount = 0;
  std::size_t blockCapacity = 0;  // bytes one formatted block may take
  int workerThreads = 0;          // 0: the writer formats each block itself
  int buffers = 8;                // blocks in flight at most
};

// Writes block `index` at out and returns one past its last byte.
using FormatBlockFunction = std::function<char*(std::int64_t index, char* out)>;
// Writes a finished block; returns 0 or an error code, which stops the run.
using WriteBlockFunction =
    std::function<int(std::int64_t index, const char* data, std::size_t size)>;

// Runs the blocks in order through format and write; returns 0 or the first
// error write returned (no later block is then written). format must be safe
// to call from several threads at once for different blocks.
int RunOrderedBlockPipeline(const BlockPipelineSettings& settings,
                            const FormatBlockFunction& format, const WriteBlockFunction& write);

}  // namespace korvane
