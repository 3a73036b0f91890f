#pragma once
// A failure of the recorder itself (not of a platform layer), with a Czech description for the user.

#include <stdexcept>

namespace tyrka {

class ChybaNahravani final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tyrka
