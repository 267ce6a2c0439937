// SPDX-License-Identifier: MIT
// The I/O space: table entries to adapters, the speaker port, bus time.
#include "machine/io_bus.hpp"

#include "adapters/simulated.hpp"
#include "common/register_map.hpp"
#include "machine/machine_state.hpp"

namespace platform {

namespace {

constexpr word SPEAKER_PORT = 0x61;

// The entry (0 … 3) whose registers hold the address, and the register
// number (register_map::DATA …); -1 when no adapter answers there. A real port whose address
// could not be found sits at 0 in the table and answers at 0 … 2; where two
// entries answer at one address (two such ports), the watched entry does.
int route(const Machine& mm, word address, int& reg) {
  int found = -1;
  for (std::size_t i = 0; i < 4; ++i) {
    const word base = mm.table[i];
    if (address < base || address - base >= register_map::REGISTERS || !mm.adapters[i]) continue;
    reg = address - base;
    if (found < 0) found = static_cast<int>(i);
    if (i == mm.watched) return static_cast<int>(i);
  }
  return found;
}

// The bus time of this access; the access itself takes one microsecond. No
// clock is read here: real adapters ignore the time, and simulated ones must
// see the same times on every run.
std::uint64_t bus_cycle(Machine& mm) { return mm.bus_us++; }

}  // namespace

byte entry_in(std::size_t index, int reg) {
  Machine& mm = m();
  return mm.adapters[index]->read(reg, bus_cycle(mm));
}

void entry_out(std::size_t index, int reg, byte value) {
  Machine& mm = m();
  ++mm.writes[index];
  mm.adapters[index]->write(reg, value, bus_cycle(mm));
}

byte PORT_IN(word address) {
  Machine& mm = m();
  int reg = 0;
  if (const int i = route(mm, address, reg); i >= 0) return entry_in(static_cast<std::size_t>(i), reg);
  if (address == SPEAKER_PORT) return mm.speaker;
  return register_map::FLOATING;
}

void PORT_OUT(word address, byte value) {
  Machine& mm = m();
  int reg = 0;
  if (const int i = route(mm, address, reg); i >= 0) {
    entry_out(static_cast<std::size_t>(i), reg, value);
    return;
  }
  if (address == SPEAKER_PORT) mm.speaker = value;
}

void watch_port(unsigned n) {
  if (n >= 1 && n <= 4) m().watched = n - 1;
}

word LPT_BASE_TABLE(unsigned n) {
  if (n < 1 || n > 4) return 0;
  return m().table[n - 1];
}

std::uint64_t bus_micros() {
  return m().bus_us;
}

Adapter* adapter(unsigned n) {
  if (n < 1 || n > 4) return nullptr;
  return m().adapters[n - 1].get();
}

std::unique_ptr<Adapter> swap_adapter(unsigned n, std::unique_ptr<Adapter> replacement) {
  if (n < 1 || n > 4) return replacement;
  Machine& mm = m();
  if (!mm.adapters[n - 1] || !replacement) return replacement;
  mm.adapters[n - 1].swap(replacement);
  return replacement;
}

PortSampler::PortSampler(unsigned n) : index_(n - 1) {
  adapter_ = adapter(n);
  refresh();
}

void PortSampler::refresh() {
  Machine& mm = m();
  writes_seen_ = mm.writes[index_];
  if (!adapter_) return;
  const LiveRegisters live = adapter_->live_registers();
  live_data_ = live.data, live_status_ = live.status, live_control_ = live.control;
  // Everything once: what is not live keeps this value until the next write.
  adapter_->sample(regs_, LiveRegisters{}, mm.bus_us);
  mm.bus_us += register_map::REGISTERS;
}

void PortSampler::read(byte& data, byte& status, byte& control) {
  Machine& mm = m();
  if (mm.writes[index_] != writes_seen_) {
    refresh();
  } else if (adapter_) {
    const LiveRegisters live{live_data_, live_status_, live_control_};
    adapter_->sample(regs_, live, mm.bus_us);
    mm.bus_us += static_cast<std::uint64_t>(live.count());
  }
  data = regs_[register_map::DATA];
  status = regs_[register_map::STATUS];
  control = regs_[register_map::CONTROL];
}

void PortSampler::read_block(byte (*out)[3], std::size_t n) {
  Machine& mm = m();
  if (mm.writes[index_] != writes_seen_) refresh();
  for (int r = 0; r < register_map::REGISTERS; ++r) out[0][r] = regs_[r];
  if (!adapter_) {
    for (std::size_t i = 1; i < n; ++i)
      for (int r = 0; r < register_map::REGISTERS; ++r) out[i][r] = regs_[r];
    return;
  }
  const LiveRegisters live{live_data_, live_status_, live_control_};
  adapter_->sample_block(out, n, live, mm.bus_us);
  mm.bus_us += n * static_cast<std::uint64_t>(live.count());
  for (int r = 0; r < register_map::REGISTERS; ++r) regs_[r] = out[n - 1][r];
}

std::string PortSampler::registers_text() const {
  if (live_data_ && live_status_ && live_control_) return "data, status and control, each read at every sample";
  std::string every = live_data_ ? "data and status" : "status";
  std::string once = live_data_ ? "control" : "data and control";
  return every + " read at every sample; " + once +
         ", which change here only by this program's writes, read at the start and after each of them";
}

unsigned entry_at(word address) {
  int reg = 0;
  const int i = route(m(), address, reg);
  return i >= 0 && reg == 0 ? static_cast<unsigned>(i) + 1 : 0;
}

bool port_present(unsigned n) {
  return adapter(n) != nullptr;
}

bool port_failed(unsigned n) {
  const Adapter* a = adapter(n);
  return a && a->failed();
}

bool port_real(unsigned n) {
  const Adapter* a = adapter(n);
  return a && a->real();
}

std::string adapter_name(unsigned n) {
  const Adapter* a = adapter(n);
  return a ? a->name() : std::string();
}

std::string port_adapter_text(unsigned n, std::size_t max_chars) {
  if (!port_present(n)) return {};
  return adapter_screen_name(m().ports[n - 1], max_chars);
}

std::string entry_caption(unsigned n, std::size_t max_chars) {
  if (n < 1 || n > 4) return {};
  Machine& mm = m();
  return port_caption(n, mm.ports[n - 1], mm.failed_device[n - 1], max_chars);
}

const std::vector<std::string>& port_notices() {
  return m().notices;
}

std::string replaced_device(unsigned n) {
  if (n < 1 || n > 4) return {};
  Machine& mm = m();
  return mm.failed_device[n - 1].empty() ? std::string() : mm.failed_reason[n - 1];
}

std::string replaced_device_text(unsigned n, std::size_t max_chars) {
  if (n < 1 || n > 4) return {};
  const std::string& device = m().failed_device[n - 1];
  return device.empty() ? std::string() : simulated_instead_text(device, max_chars);
}

const std::vector<std::string>& port_warnings() {
  return m().warnings;
}

}  // namespace platform
