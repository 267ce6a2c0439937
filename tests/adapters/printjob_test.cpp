// SPDX-License-Identifier: MIT
// The simulated print job: its handshake step by step on bus time, the job's
// bytes looped, and what it refuses as a job.
#include "adapters/simulated_printjob.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "adapters/adapter_table.hpp"
#include "support/run_program.hpp"

namespace {

using platform::SimPrintJob;
constexpr std::uint64_t STEP = SimPrintJob::STEP_US;

// Data, status and control at a bus time (µs after the first access).
struct Seen {
  std::uint8_t data, status, control;
};
Seen at(SimPrintJob& job, std::uint64_t us) {
  return {job.read(0, us), job.read(1, us), job.read(2, us)};
}

TEST(SimPrintJob, EachByteGoesOutInFiveStepsOfTheHandshake) {
  SimPrintJob job;
  (void)job.read(1, 0);  // the job starts at the first access
  // Step by step: nSTROBE low only in step 1 (control bit 0 set); BUSY high
  // (status bit 7 clear) in steps 2 and 3; nACK low (bit 6 clear) in step 3.
  const struct {
    std::uint64_t us;
    std::uint8_t status, control;
  } steps[] = {{0, 0xDF, 0x0C},        {STEP - 1, 0xDF, 0x0C},   {STEP, 0xDF, 0x0D},
               {2 * STEP, 0x5F, 0x0C}, {3 * STEP, 0x1F, 0x0C},   {4 * STEP, 0xDF, 0x0C},
               {5 * STEP - 1, 0xDF, 0x0C}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.us);
    const Seen seen = at(job, s.us);
    EXPECT_EQ(seen.data, static_cast<std::uint8_t>(SimPrintJob::BUILT_IN[0]));
    EXPECT_EQ(seen.status, s.status);
    EXPECT_EQ(seen.control, s.control);
  }
  // The next bytes follow, and the job starts over after its last byte.
  EXPECT_EQ(at(job, 5 * STEP).data, static_cast<std::uint8_t>(SimPrintJob::BUILT_IN[1]));
  const std::uint64_t loop = 5 * STEP * SimPrintJob::BUILT_IN.size();
  EXPECT_EQ(at(job, loop + 2).data, static_cast<std::uint8_t>(SimPrintJob::BUILT_IN[0]));
}

TEST(SimPrintJob, TheProgramsControlBitsStayAndItsDataIsOverwritten) {
  SimPrintJob job;
  job.write(2, 0x04, 0);  // nSELIN and nINIT changed by the program
  job.write(0, 0x99, 0);
  const Seen seen = at(job, STEP);
  EXPECT_EQ(seen.control, 0x05);  // its bits and the job's nSTROBE
  EXPECT_EQ(seen.data, static_cast<std::uint8_t>(SimPrintJob::BUILT_IN[0]));
}

TEST(SimPrintJob, AJobFileIsSentAndABadOneIsRefused) {
  const testing_support::TempDir dir("velkora-printjob");
  std::ofstream(dir / "job.txt") << "OK";
  std::ofstream(dir / "empty.txt");
  const auto adapter_spec = platform::parse_adapter("sim-printjob:" + (dir / "job.txt"));
  ASSERT_TRUE(adapter_spec);
  const auto adapter = platform::make_adapter(*adapter_spec);
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->read(0, 0), 'O');
  EXPECT_EQ(adapter->read(0, 5 * STEP), 'K');
  EXPECT_EQ(adapter->name(), "sim-printjob:" + (dir / "job.txt"));
  for (const std::string bad : {"empty.txt", "missing.txt"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SimPrintJob(dir / bad), platform::ConfigError);
  }
  EXPECT_FALSE(platform::parse_adapter("sim-printjob:"));
}

}  // namespace
