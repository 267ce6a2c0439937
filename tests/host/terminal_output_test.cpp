// SPDX-License-Identifier: MIT
// The output relay on a pseudo-terminal: bytes reach the terminal in order,
// writes never wait for a terminal whose output is stopped, the relay says when
// it has caught up, and the way out gives up on a terminal that takes nothing.
#include "host/terminal_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

class Relay : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    writer_ = ::dup(slave_);
    ASSERT_TRUE(relay_.start(writer_, slave_));
  }
  void TearDown() override {
    ::tcflow(slave_, TCOON);
    if (writer_ >= 0) ::close(writer_);
    read_for(std::chrono::milliseconds(100));  // whatever a relay left behind still writes
    relay_.finish(1000);
    for (const int fd : {master_, slave_}) ::close(fd);
  }
  void put(const std::string& bytes) const { ASSERT_EQ(::write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the terminal shows within the time, until `want` bytes came.
  std::string read_for(std::chrono::milliseconds limit, std::size_t want = SIZE_MAX) const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  bool readable(int fd, int ms) const {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  int master_ = -1, slave_ = -1, writer_ = -1;
  platform::OutputRelay relay_;
};

TEST_F(Relay, BytesReachTheTerminalInOrder) {
  put("one ");
  put("two");
  EXPECT_EQ(read_for(std::chrono::seconds(10), 7), "one two");
  EXPECT_TRUE(relay_.drain(1000));
  EXPECT_FALSE(relay_.backlogged());
}

// Output stopped as by Ctrl+S: a whole megabyte is written without waiting,
// the relay is behind, and says so once the terminal has taken it all.
TEST_F(Relay, AStoppedTerminalHoldsTheRelayAndNotTheWriter) {
  ASSERT_EQ(::tcflow(slave_, TCOOFF), 0);
  const std::string picture(200000, 'x');
  const auto t0 = std::chrono::steady_clock::now();
  put(picture);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "the write waited for the terminal";
  EXPECT_TRUE(relay_.behind());
  EXPECT_FALSE(relay_.drain(100)) << "nothing goes out: the drain gives up";
  EXPECT_FALSE(readable(relay_.ready_fd(), 0));
  ASSERT_EQ(::tcflow(slave_, TCOON), 0);
  EXPECT_EQ(read_for(std::chrono::seconds(20), picture.size()).size(), picture.size());
  EXPECT_TRUE(readable(relay_.ready_fd(), 10000)) << "caught up: the ready descriptor wakes the main loop";
  relay_.take_ready();
  EXPECT_FALSE(readable(relay_.ready_fd(), 0));
  EXPECT_FALSE(relay_.backlogged());
}

// Non-blocking mode belongs to the open file, which another descriptor (a
// process sharing the terminal, the program's own restore) may set: a stopped
// terminal then answers EAGAIN, and the relay waits for it instead of giving
// it up. Every byte arrives once output is resumed, and later ones too.
TEST_F(Relay, ANonBlockingTerminalIsWaitedForNotGivenUp) {
  const int other = ::dup(slave_);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::fcntl(other, F_SETFL, ::fcntl(other, F_GETFL) | O_NONBLOCK), 0);
  ASSERT_EQ(::tcflow(slave_, TCOOFF), 0);
  std::string picture(100000, 'z');
  for (std::size_t i = 0; i < picture.size(); i += 997) picture[i] = static_cast<char>('a' + i % 26);
  put(picture);
  EXPECT_FALSE(relay_.drain(200)) << "nothing can go out while the output is stopped";
  ASSERT_EQ(::tcflow(slave_, TCOON), 0);
  EXPECT_EQ(read_for(std::chrono::seconds(20), picture.size()), picture);
  put("after");
  EXPECT_EQ(read_for(std::chrono::seconds(10), 5), "after");
  ::close(other);
}

// While the terminal takes nothing, a byte written is backlogged at every
// moment: in the pipe, or held by the relay between its read and its write.
// Checked as fast as possible right after each write, so that a check falling
// between the two is likely over many rounds.
TEST_F(Relay, AByteOnItsWayIsAlwaysBacklogged) {
  for (int round = 0; round < 300; ++round) {
    ASSERT_EQ(::tcflow(slave_, TCOOFF), 0);
    put("k");
    int missed = 0;
    for (int i = 0; i < 2000; ++i)
      if (!relay_.backlogged()) ++missed;
    ASSERT_EQ(missed, 0) << "round " << round << ": the relay looked caught up with the byte on its way";
    ASSERT_EQ(::tcflow(slave_, TCOON), 0);
    ASSERT_EQ(read_for(std::chrono::seconds(10), 1), "k");
    ASSERT_TRUE(relay_.drain(1000));
  }
}

// The size the pipe really has is what the screen's flush rule works with.
TEST_F(Relay, CapacityIsThePipesRealSize) {
  const int real = ::fcntl(writer_, F_GETPIPE_SZ);
  ASSERT_GT(real, 0);
  EXPECT_EQ(relay_.capacity(), static_cast<std::size_t>(real));
  platform::OutputRelay idle;
  EXPECT_EQ(idle.capacity(), 0u);
}

// The way out: with everything taken the thread ends; with a terminal that
// takes nothing it is given up after the stall time, not waited for.
TEST_F(Relay, FinishEndsTheThreadOrGivesUpOnAStuckTerminal) {
  put("bye");
  ::close(writer_);
  writer_ = -1;
  EXPECT_EQ(read_for(std::chrono::seconds(10), 3), "bye");
  EXPECT_TRUE(relay_.finish(1000));
  EXPECT_FALSE(relay_.running());

  platform::OutputRelay stuck;
  int writer = ::dup(slave_);
  const int terminal = ::dup(slave_);  // never closed: the thread left behind may still write to it
  ASSERT_TRUE(stuck.start(writer, terminal));
  ASSERT_EQ(::tcflow(slave_, TCOOFF), 0);
  const std::string picture(200000, 'y');
  ASSERT_EQ(::write(writer, picture.data(), picture.size()), ssize_t(picture.size()));
  ::close(writer);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(stuck.finish(200));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

}  // namespace
