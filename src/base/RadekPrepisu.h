#pragma once
// One line of a live transcript, shared by the transcriber that makes it and the delivery that sends it.

#include <string>

namespace tyrka {

// Seconds from the start of the recording and the text.
struct RadekPrepisu {
  double t = 0;
  std::string text;
  bool operator==(const RadekPrepisu&) const = default;
};

}  // namespace tyrka
