#pragma once
// The two errors every cleaning step throws:
//   CisteniZvuku::Chyba      a failure; what() is its Czech sentence (`description`)
//   CisteniZvuku::Preruseno  the work was interrupted (recording or dictation started, cleaning switched
//                            off) and is to be tried again later; it carries no text of its own
//
//   try { ... } catch (const CisteniZvuku::Preruseno&) { odlozit(); } catch (const std::exception& e) { hlasit(e.what()); }

#include <exception>
#include <stdexcept>
#include <string>

namespace tyrka::CisteniZvuku {

class Chyba final : public std::runtime_error {
 public:
  explicit Chyba(const std::string& popis) : std::runtime_error(popis) {}
  std::string description() const { return what(); }
};

class Preruseno final : public std::exception {
 public:
  const char* what() const noexcept override { return "Preruseno"; }
};

}  // namespace tyrka::CisteniZvuku
