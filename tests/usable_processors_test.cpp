// The processors a conversion's workers are counted from: those the
// process's CPU mask allows (taskset, start /affinity), not the machine's.
#include "conversion/processor/usable_processors.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <string>
#include <vector>

namespace korvane {
namespace {

#ifdef _WIN32
using ProcessorMask = DWORD_PTR;

// Reads the mask into saved for a later Restore and lists its set bits in rising order. Bit i
// stands for processor i, so a mask of binary 1101 gives 0, 2 and 3.
std::vector<int> AllowedProcessors(ProcessorMask* saved) {
  DWORD_PTR system = 0;
  EXPECT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), saved, &system));
  std::vector<int> processors;
  for (int i = 0; i < static_cast<int>(sizeof(DWORD_PTR) * 8); ++i) {
    if ((*saved >> i) & 1) processors.push_back(i);
  }
  return processors;
}

bool Allow(const std::vector<int>& processors) {
  DWORD_PTR mask = 0;
  // The one is widened before the shift, since a plain int cannot be shifted to the bits from 32
  // up.
  for (int i : processors) mask |= DWORD_PTR{1} << i;
  return SetProcessAffinityMask(GetCurrentProcess(), mask) != 0;
}

void Restore(const ProcessorMask& saved) { SetProcessAffinityMask(GetCurrentProcess(), saved); }
#else
using ProcessorMask = cpu_set_t;

std::vector<int> AllowedProcessors(ProcessorMask* saved) {
  // A pid of 0 means the calling thread.
  EXPECT_EQ(sched_getaffinity(0, sizeof *saved, saved), 0);
  std::vector<int> processors;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, saved)) processors.push_back(i);
  }
  return processors;
}

bool Allow(const std::vector<int>& processors) {
  cpu_set_t mask;
  // The set starts uninitialised, so it must be cleared before bits are added.
  CPU_ZERO(&mask);
  for (int i : processors) CPU_SET(i, &mask);
  return sched_setaffinity(0, sizeof mask, &mask) == 0;
}

void Restore(const ProcessorMask& saved) { sched_setaffinity(0, sizeof saved, &saved); }
#endif

TEST(UsableProcessors, AreThoseTheProcessMaskAllows) {
  ProcessorMask saved;
  const std::vector<int> allowed = AllowedProcessors(&saved);
  ASSERT_FALSE(allowed.empty());
  // Never more than the mask allows (a container's quota may allow fewer).
  const int all = UsableProcessorCount();
  EXPECT_GE(all, 1);
  EXPECT_LE(all, static_cast<int>(allowed.size()));
  for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    // A mask of one processor cannot be narrowed to two, so that round is skipped.
    if (count > allowed.size()) continue;
    SCOPED_TRACE(std::to_string(count) + " processors allowed");
    ASSERT_TRUE(Allow(std::vector<int>(allowed.begin(), allowed.begin() + count)));
    EXPECT_EQ(UsableProcessorCount(), static_cast<int>(count));
    // Put back before the next round, so that a mask of one processor does not outlast its check.
    Restore(saved);
  }
  // The count has to follow the mask back up; a value kept from a narrowed mask fails here if more
  // were usable before.
  EXPECT_EQ(UsableProcessorCount(), all);
}

}  // namespace
}  // namespace korvane
