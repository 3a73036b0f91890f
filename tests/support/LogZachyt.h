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
  // Lines that contain `cast`.
  int pocet(std::string_view cast) const {
    std::lock_guard l(m_);
    int n = 0;
    for (const auto& r : radky_)
      if (r.find(cast) != std::string::npos) ++n;
    return n;
  }
  // Every line, one a line (for failure messages).
  std::string text() const {
    std::lock_guard l(m_);
    std::string t;
    for (const auto& r : radky_) t += r + "\n";
    return t;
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
