#pragma once
// Collects the program log's lines while a test runs.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/Log.h"

namespace tyrka::test {

class LogZachyt final {
 public:
  LogZachyt() {
    sys::nastavLogSink([this](std::string_view radek) {
      std::lock_guard l(m_);
      // Keep the message only: the line is "<time> <message>\n".
      std::string r(radek);
      if (!r.empty() && r.back() == '\n') r.pop_back();
      const auto mezera = r.find(' ');
      radky_.push_back(mezera == std::string::npos ? r : r.substr(mezera + 1));
    });
  }
  ~LogZachyt() { sys::nastavLogSink({}); }
  LogZachyt(const LogZachyt&) = delete;
  LogZachyt& operator=(const LogZachyt&) = delete;

  std::vector<std::string> radky() const {
    std::lock_guard l(m_);
    return radky_;
  }
  void vymaz() {
    std::lock_guard l(m_);
    radky_.clear();
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> radky_;
};

}  // namespace tyrka::test
