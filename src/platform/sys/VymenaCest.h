#pragma once
// Exchanging two paths in one step (renameat2 with RENAME_EXCHANGE): both must exist, and afterwards each
// name refers to what the other one did. At every moment, also after a crash or a kill, both names exist:
// the self-update swaps whole application folders this way, so the installed one is never missing.

#include <filesystem>
#include <stdexcept>

namespace tyrka::sys {

// Thrown when the exchange fails; what() names both paths with strerror's text, kod() is the errno
// (EINVAL or ENOSYS where the file system or kernel cannot exchange, EXDEV across file systems).
class ChybaVymeny final : public std::runtime_error {
 public:
  ChybaVymeny(const std::string& zprava, int kod) : std::runtime_error(zprava), kod_(kod) {}
  int kod() const { return kod_; }

 private:
  int kod_;
};

// Exchanges `a` and `b` atomically. Any thread.
void vymenCesty(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tyrka::sys
