// SPDX-License-Identifier: MIT
// What every wrapper of a system call returns (a value, or the errno and the
// name of the call that failed), and the owning file descriptor.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// A failed system call: its error number and the call ("open", "ioctl(PPCLAIM)").
struct SysError {
  int code = 0;
  const char* call = "";
};

// The error number left by the call that just failed, as a SysError.
SysError last_error(const char* call);

// A value of type T, or the error E of the call that failed. Result<> (T =
// void) is success or the error; a default-constructed one is success.
template <typename T = void, typename E = SysError>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  E& error() { return std::get<1>(v_); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : failed_(true), e_(std::move(error)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  E& error() { return e_; }
  const E& error() const { return e_; }

 private:
  bool failed_ = false;
  E e_{};
};

// A file descriptor that this object owns: closed when it is destroyed or
// replaced. Move-only; -1 holds nothing.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  explicit operator bool() const { return is_open(); }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes what it holds (ignoring the result) and takes fd.
  void reset(int fd = -1);
  // Closes what it holds and reports close's result (written-back errors show
  // here); nothing held is success.
  Result<> close();

 private:
  int fd_ = -1;
};

}  // namespace platform
