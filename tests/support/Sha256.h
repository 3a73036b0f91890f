#pragma once
// SHA-256 digests for checking bodies and files in tests (OpenSSL EVP).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tyrka::test {

// An incremental digest: add pieces, then read the lower-case hex text once.
class Sha256 final {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void pridej(std::string_view data);
  // Finishes the digest; further calls return the same text.
  std::string hex();

 private:
  struct Stav;
  std::unique_ptr<Stav> stav_;
};

// Lower-case hex SHA-256 of the bytes.
std::string sha256Hex(std::string_view data);

// Lower-case hex SHA-256 of a file slice (read piece by piece). Throws std::runtime_error when unreadable.
std::string sha256SouboruHex(const std::filesystem::path& cesta, std::uint64_t posun = 0,
                             std::optional<std::uint64_t> delka = std::nullopt);

}  // namespace tyrka::test
