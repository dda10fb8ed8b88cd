/*
 * Keeps the entries already found in one table for the process, its mutex held during the opening
 * too.
 */
#include "application/writer_module.h"

#include <map>
#include <mutex>
#include <utility>

namespace korvane::application {

ModuleWriterEntry WriterModuleEntry(const char* fileName, const char* entryName,
                                    std::string* error) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, ModuleWriterEntry> opened;
  const std::lock_guard<std::mutex> lock(mutex);
  // A new key starts out null, and a failed opening leaves it null, so the next call tries again.
  ModuleWriterEntry& entry = opened[{fileName, entryName}];
  if (entry == nullptr) {
    entry = reinterpret_cast<ModuleWriterEntry>(OpenWriterModule(fileName, entryName, error));
  }
  return entry;
}

}  // namespace korvane::application
