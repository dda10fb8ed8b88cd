// The writers whose libraries are slow to load live in modules installed
// beside the program and opened only when their format is chosen: mat
// (matio and HDF5, which bring curl, TLS and Kerberos), wav (libsndfile and
// its codecs) and xlsx (libxlsxwriter). The program then starts with a
// handful of libraries for every other format. Each module exports one C
// function of this shape that runs its writer; the program and its modules
// come from the same build, so they share these types.
#pragma once

#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"

extern "C" {
// Sets *result to what the module's writer returns for record, outputPath
// and options (whose progress sink is the program's).
using ModuleWriterEntry = void (*)(const korvane::WaveRecord* record, const char* outputPath,
                                   const korvane::ConversionOptions* options,
                                   korvane::ConversionResult* result);
}

// Defines a module's entry, named entryName, over writer.
#define KORVANE_MODULE_ENTRY(entryName, writer)                                       \
  extern "C" __attribute__((visibility("default"))) void entryName(                   \
      const korvane::WaveRecord* record, const char* outputPath,                      \
      const korvane::ConversionOptions* options, korvane::ConversionResult* result) { \
    *result = writer(*record, outputPath, *options);                                  \
  }
