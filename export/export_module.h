// The writers whose libraries are slow to load live in modules installed
// beside the program and opened only when their format is chosen: MAT 7.3
// (matio and HDF5, which bring curl, TLS and Kerberos; only for a mat file
// past Level 5's limit, which the program writes itself), wav (libsndfile and
// its codecs) and xlsx (libxlsxwriter). The program then starts with a
// handful of libraries for every other format. Each module exports one C
// function that runs its writer; the program and its modules come from the
// same build. On Windows the writers are linked into the program and
// "opening" a module gives its entry in the program itself.
#pragma once

#include <string>

#include "conversion/conversion_result.h"
#include "conversion/convert.h"
#include "conversion/wave_record.h"
#include "export/export_request.h"
#include "export/xlsx_workbook_writer.h"

// What a module's entry is declared with: exported from a Linux module; on
// Windows, where it is linked in, a function like any other.
#ifdef _WIN32
#define KORVANE_MODULE_ENTRY extern "C"
#else
#define KORVANE_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#endif

extern "C" {
// Each sets *result to what its writer (WriteMatFile, WriteWavFile,
// WriteXlsxWorkbook) returns.
void KorvaneWriteMatFile(const korvane::WaveRecord* record, const char* outputPath,
                         const korvane::ExportRequest* request,
                         const korvane::ConversionOptions* options,
                         korvane::ConversionResult* result);
void KorvaneWriteWavFile(const korvane::WaveRecord* record, const char* outputPath,
                         const korvane::ExportRequest* request,
                         const korvane::ConversionOptions* options,
                         korvane::ConversionResult* result);
void KorvaneWriteXlsxWorkbook(const korvane::WaveRecord* record, const char* outputPath,
                              const korvane::WorkbookRequest* request,
                              const korvane::ConversionOptions* options,
                              korvane::ConversionResult* result);
}

namespace korvane {

using ExportModuleEntry = decltype(&KorvaneWriteMatFile);
using WorkbookModuleEntry = decltype(&KorvaneWriteXlsxWorkbook);

struct ExportModule {
  const char* fileName;   // found through the program's RUNPATH, beside it
  const char* entryName;  // the function it exports
};

inline constexpr ExportModule kMatModule{"korvane-mat.so", "KorvaneWriteMatFile"};
inline constexpr ExportModule kWavModule{"korvane-wav.so", "KorvaneWriteWavFile"};
inline constexpr ExportModule kXlsxModule{"korvane-xlsx.so", "KorvaneWriteXlsxWorkbook"};

// Opens module, which stays loaded to the process's end (HDF5 registers
// exit handlers), and returns its entry; null with *error set to the
// loader's words when either cannot be had.
void* OpenExportModule(const ExportModule& module, std::string* error);

}  // namespace korvane
