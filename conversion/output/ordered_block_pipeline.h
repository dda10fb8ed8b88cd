// Reads the input of a table block by block, formats the blocks on worker
// threads while earlier blocks are written, and writes them strictly in
// order. A fixed number of input and output buffers is in flight, so memory
// stays bounded whatever the input size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace korvane {

struct HandOffBackend;

struct BlockPipelineSettings {
  std::int64_t blockCount = 0;
  std::size_t blockCapacity = 0;  // bytes one formatted block may take
  std::size_t inputCapacity = 0;  // bytes of input one block may take
  // Threads that format and write blocks, the calling thread one of them
  // (beside them one reads); 0: the calling thread does it all alone.
  int workerThreads = 0;
  int buffers = 8;  // blocks in flight at most
  // Memory for the buffers (buffers x (blockCapacity + inputCapacity)
  // bytes), or null to allocate it; MemoryFor tells the size.
  unsigned char* memory = nullptr;
  // The threads' lock and wake-ups; null: ChosenHandOffs().
  const HandOffBackend* handOffs = nullptr;
};

std::size_t MemoryFor(const BlockPipelineSettings& settings);

// The workers worth starting for a pipeline of many blocks: one for each
// processor this process may use, up to the most that pay.
int PipelineWorkerThreads();

// Reads the input of block `index` into in (inputCapacity bytes) and points
// *data at it (or at input held elsewhere) with *size bytes. Returns 0, or an
// error code that stops the run before this block is formatted. *last = true
// makes this block the last one. Called in order, one block at a time.
using ReadBlockFunction =
    std::function<int(std::int64_t index, unsigned char* in, const unsigned char** data,
                      std::size_t* size, bool* last)>;
// Writes block `index` of the input data at out and returns one past its last
// byte.
using FormatInputBlockFunction = std::function<char*(std::int64_t index, const unsigned char* data,
                                                     std::size_t size, char* out)>;
// Writes block `index` at out and returns one past its last byte.
using FormatBlockFunction = std::function<char*(std::int64_t index, char* out)>;
// Writes a finished block; returns 0 or an error code, which stops the run.
// Called for one block at a time, in order, but not always on the same
// thread.
using WriteBlockFunction =
    std::function<int(std::int64_t index, const char* data, std::size_t size)>;

// Runs the blocks in order through read, format and write; returns 0 or the
// first error read or write returned (no later block is then written), or
// ENOMEM when the buffers could not be had. format must be safe to call from
// several threads at once for different blocks.
int RunOrderedBlockPipeline(const BlockPipelineSettings& settings, const ReadBlockFunction& read,
                            const FormatInputBlockFunction& format,
                            const WriteBlockFunction& write);

// The same without an input.
int RunOrderedBlockPipeline(const BlockPipelineSettings& settings,
                            const FormatBlockFunction& format, const WriteBlockFunction& write);

}  // namespace korvane
