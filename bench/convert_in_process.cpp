// The dialog program's core in a process of its own: one ConvertWaveFile
// call, as the dialog makes it (the legacy table, the 256 MiB default), then
// the peak resident memory of the process, for bench/run_memory.sh.
//   korvane-convert-in-process INPUT OUTPUT
#include <sys/resource.h>

#include <cstdio>

#include "conversion/pipeline/convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvane-convert-in-process INPUT OUTPUT\n");
    return 2;
  }
  const bool converted = ConvertWaveFile(argv[1], argv[2]);
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%s peak RSS %ld KB\n", converted ? "converted," : "failed,", usage.ru_maxrss);
  return converted ? 0 : 1;
}
