#pragma once
// SHA-256 digests written as 64 lower-case hexadecimal characters (two per digest byte, "%02x").
//
//   crypto::Sha256 d;  d.pridej(kus1);  d.pridej(kus2);  std::string hex = d.hex();
//   std::string h = crypto::sha256Hex(data);

#include <memory>
#include <string>
#include <string_view>

namespace tyrka::crypto {

// An incremental digest. Single owner; not shared between threads.
class Sha256 final {
 public:
  // Throws std::runtime_error with OpenSSL's text when the digest cannot be set up.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void pridej(std::string_view data);
  // Finishes the digest; further calls return the same text. Adding after that throws std::logic_error.
  std::string hex();

 private:
  struct Stav;
  std::unique_ptr<Stav> stav_;
};

// The lower-case hex SHA-256 of the bytes. Any thread.
std::string sha256Hex(std::string_view data);

}  // namespace tyrka::crypto
