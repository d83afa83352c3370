// SPDX-License-Identifier: GPL-3.0-or-later
// The program's standard output, written with write(2) so that a failed write is seen with
// its reason: a closed descriptor (`>&-`), a full disk (`> /dev/full`). Without it the C++
// stream would drop the error and the program would end as if all had been written.
#pragma once

#include <array>
#include <streambuf>
#include <string>

namespace velmax::cli {

class StandardOutput : public std::streambuf {
 public:
  explicit StandardOutput(int fd = 1);
  ~StandardOutput() override;

  // Empty while every byte was written; else the system's reason of the first failure.
  const std::string& Failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  std::array<char, 65536> buffer_{};
  std::string failure_;
};

}  // namespace velmax::cli
