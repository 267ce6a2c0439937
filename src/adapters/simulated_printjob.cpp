// SPDX-License-Identifier: MIT
// The simulated print job: bytes, strobes and the printer's handshake on bus time.
#include "adapters/simulated_printjob.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

// Plays a file or a built-in text as an endless print job, as seen from the port. The constructor
// loads the whole job up front. After that, advance turns bus time into job time and sets the data
// byte and nSTROBE, while status works out the printer's answer from the stored clock_, not from
// its own argument, so the answer belongs to the moment of the last advance.
const std::string SimPrintJob::BUILT_IN =
    "A print job from another program on this PC, sent byte by byte with nSTROBE, BUSY and nACK.\r\n";

SimPrintJob::SimPrintJob(const std::string& path) : name_(path.empty() ? "sim-printjob" : "sim-printjob:" + path) {
  if (path.empty()) {
    job_ = BUILT_IN;
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in)
      throw ConfigError("cannot read the print job " + printable(path) + ": " +
                        std::strerror(errno != 0 ? errno : EIO));
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(in.tellg());
    // tellg gives -1 on failure, so the sign is tested before the cast to unsigned.
    if (size < 0 || static_cast<std::uint64_t>(size) > MAX_JOB_BYTES)
      throw ConfigError("the print job " + printable(path) + " is larger than 1 MiB (or no regular file)");
    in.seekg(0);
    job_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // advance takes a remainder by the job's size, so an empty job must not get past here.
    if (job_.empty()) throw ConfigError("the print job " + printable(path) + " is empty");
  }
  data_ = static_cast<std::uint8_t>(job_[0]);
}

void SimPrintJob::advance(std::uint64_t now) {
  if (!seen_) seen_ = true, start_ = now;
  clock_ = now - start_;
  // One byte lasts 20000 µs and the remainder loops the job. At clock_ 45000 this is byte 2, and
  // step() gives 45000 / 4000 % 5 = 1, the strobe.
  const std::uint64_t byte = clock_ / (STEP_US * STEPS) % job_.size();
  data_ = static_cast<std::uint8_t>(job_[byte]);
  // nSTROBE is low (control bit 0 set) in step 1 only.
  const bool strobe = step() == 1;
  control_ = static_cast<std::uint8_t>(strobe ? control_ | register_map::CONTROL_STROBE
                                              : control_ & ~register_map::CONTROL_STROBE);
}

std::uint8_t SimPrintJob::status(std::uint64_t) {
  using register_map::STATUS_ACK, register_map::STATUS_BUSY;
  // A ready printer: not busy (BUSY low reads 1), no ACK, selected, no error.
  std::uint8_t s = STATUS_BUSY | STATUS_ACK | register_map::STATUS_SELECT | register_map::STATUS_ERROR |
                   register_map::STATUS_UNUSED;
  const std::uint64_t k = step();
  if (k == 2 || k == 3) s = static_cast<std::uint8_t>(s & ~STATUS_BUSY);
  if (k == 3) s = static_cast<std::uint8_t>(s & ~STATUS_ACK);
  return s;
}

std::unique_ptr<Adapter> make_sim_printjob(const AdapterSpec& wanted) {
  return std::make_unique<SimPrintJob>(wanted.path);
}

}  // namespace platform
