#include "conversion/processor/usable_processors.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace korvane {

namespace {

// The processors a CPU quota of quota microseconds per period allows,
// rounded up; 0 for none set.
int ProcessorsOfQuota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<int>((quota + period - 1) / period);
}

// The smallest of a file's CPU quotas (as processors) and limit.
int QuotaOfFile(const std::string& path, int limit) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return limit;
  long long quota = 0;
  long long period = 0;
  // "max 100000" (no quota) reads one field only.
  const int fields = std::fscanf(file, "%lld %lld", &quota, &period);
  std::fclose(file);
  const int processors = fields == 2 ? ProcessorsOfQuota(quota, period) : 0;
  return processors > 0 && processors < limit ? processors : limit;
}

// The CPU quota of the process's cgroup (v2: cpu.max of its cgroup and of
// each one above it, as /proc/self/cgroup names it under /sys/fs/cgroup;
// inside a container's cgroup namespace that is "/"), and of cgroup v1's
// cpu controller (cpu.cfs_quota_us and cpu.cfs_period_us, -1 for none;
// hybrid systems have both), at most limit.
int ProcessorsOfCgroupQuota(int limit) {
  std::FILE* self = std::fopen("/proc/self/cgroup", "r");
  if (self != nullptr) {
    char line[4096];
    std::string path;
    bool unified = false;
    while (std::fgets(line, sizeof line, self) != nullptr) {
      if (std::strncmp(line, "0::", 3) == 0) {
        path = line + 3;
        while (!path.empty() && (path.back() == '\n' || path.back() == '/')) path.pop_back();
        unified = true;
      }
    }
    std::fclose(self);
    if (unified) {
      for (;;) {
        limit = QuotaOfFile("/sys/fs/cgroup" + path + "/cpu.max", limit);
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) break;
        path.erase(slash);
      }
    }
  }
  std::FILE* quotaFile = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "r");
  std::FILE* periodFile = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_period_us", "r");
  long long quota = 0;
  long long period = 0;
  const bool read = quotaFile != nullptr && periodFile != nullptr &&
                    std::fscanf(quotaFile, "%lld", &quota) == 1 &&
                    std::fscanf(periodFile, "%lld", &period) == 1;
  if (quotaFile != nullptr) std::fclose(quotaFile);
  if (periodFile != nullptr) std::fclose(periodFile);
  const int processors = read ? ProcessorsOfQuota(quota, period) : 0;
  return processors > 0 && processors < limit ? processors : limit;
}

}  // namespace

int UsableProcessorCount() {
  int count = 0;
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) count = CPU_COUNT(&mask);
  if (count <= 0) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    count = online > 0 ? static_cast<int>(online) : 1;
  }
  return ProcessorsOfCgroupQuota(count);
}

}  // namespace korvane
