#pragma once
// An Ed25519 key pair made at test time (the `openssl` tool), for signing what the self-update downloads.
//
//   KlicPodpisu klic(slozka);
//   std::string verejny = klic.verejnyBase64();   // 32-byte public key, base64
//   std::string podpis = klic.podpisBase64(archiv);

#include <filesystem>
#include <string>
#include <string_view>

namespace tyrka::test {

class KlicPodpisu final {
 public:
  // Makes a new private key in `slozka` (which must exist). Throws when `openssl` fails.
  explicit KlicPodpisu(const std::filesystem::path& slozka);

  std::string verejnyBase64() const { return verejny_; }
  // Signs the exact bytes of the file; the 64-byte signature in base64.
  std::string podpisBase64(const std::filesystem::path& soubor) const;

 private:
  std::filesystem::path soukromy_;
  std::string verejny_;
};

// Standard base64 with padding.
std::string doBase64(std::string_view bajty);

}  // namespace tyrka::test
