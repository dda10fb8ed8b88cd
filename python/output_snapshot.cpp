#include "python/output_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace korvane::python {

namespace {

// ".NAME.PID-kept" beside the output, hidden as the converter's own
// temporary files are.
std::string KeptNameFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameStart) + "." + path.substr(nameStart) + "." +
         std::to_string(::getpid()) + "-kept";
}

}  // namespace

OutputSnapshot::OutputSnapshot(const std::string& path, bool appends, bool overwrite)
    : path_(path), appends_(appends) {
  struct stat status {};
  existed_ = ::stat(path.c_str(), &status) == 0;
  if (!existed_) return;
  // A device (/dev/null) is written to, never made, cut or replaced.
  regular_ = S_ISREG(status.st_mode);
  if (!regular_) return;
  length_ = status.st_size;
  if (!appends && overwrite) {
    const std::string kept = KeptNameFor(path);
    ::unlink(kept.c_str());  // one of an earlier call of this process, killed
    if (::link(path.c_str(), kept.c_str()) == 0) keptName_ = kept;
  }
}

OutputSnapshot::~OutputSnapshot() {
  if (!keptName_.empty()) ::unlink(keptName_.c_str());
}

void OutputSnapshot::Restore() {
  if (!existed_) {
    ::unlink(path_.c_str());
  } else if (!regular_) {
    return;
  } else if (appends_) {
    // Nothing more can be done where it cannot be cut; the call raises anyway.
    if (::truncate(path_.c_str(), length_) != 0) return;
  } else if (!keptName_.empty() && std::rename(keptName_.c_str(), path_.c_str()) == 0) {
    keptName_.clear();
  }
}

}  // namespace korvane::python
