// Windows: the writers of the modules are linked into the program, so a
// module's entry is a function of the program itself and cannot go missing.
#include <cstring>

#include "export/export_module.h"

namespace korvane {

void* OpenExportModule(const ExportModule& module, std::string* error) {
  void* entry = nullptr;
#ifdef KORVANE_HAVE_WAV
  if (std::strcmp(module.entryName, kWavModule.entryName) == 0) {
    entry = reinterpret_cast<void*>(&KorvaneWriteWavFile);
  }
#endif
#ifdef KORVANE_HAVE_XLSX
  if (std::strcmp(module.entryName, kXlsxModule.entryName) == 0) {
    entry = reinterpret_cast<void*>(&KorvaneWriteXlsxWorkbook);
  }
#endif
  if (entry == nullptr) *error = std::string(module.fileName) + ": not in this build";
  return entry;
}

}  // namespace korvane
