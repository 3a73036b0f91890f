#include "support/Sha256.h"

#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace tyrka::test {

struct Sha256::Stav {
  EVP_MD_CTX* ctx = nullptr;
  std::optional<std::string> hotovo;
};

Sha256::Sha256() : stav_(std::make_unique<Stav>()) {
  stav_->ctx = EVP_MD_CTX_new();
  if (!stav_->ctx || EVP_DigestInit_ex(stav_->ctx, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256: EVP_DigestInit_ex selhal");
}

Sha256::~Sha256() { EVP_MD_CTX_free(stav_->ctx); }

void Sha256::pridej(std::string_view data) {
  if (stav_->hotovo) throw std::logic_error("SHA-256: přidávání po dokončení");
  if (!data.empty() && EVP_DigestUpdate(stav_->ctx, data.data(), data.size()) != 1)
    throw std::runtime_error("SHA-256: EVP_DigestUpdate selhal");
}

std::string Sha256::hex() {
  if (!stav_->hotovo) {
    unsigned char otisk[EVP_MAX_MD_SIZE];
    unsigned int delka = 0;
    if (EVP_DigestFinal_ex(stav_->ctx, otisk, &delka) != 1) throw std::runtime_error("SHA-256: EVP_DigestFinal_ex selhal");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < delka; ++i) {
      text += kHex[otisk[i] >> 4];
      text += kHex[otisk[i] & 0xF];
    }
    stav_->hotovo = std::move(text);
  }
  return *stav_->hotovo;
}

std::string sha256Hex(std::string_view data) {
  Sha256 h;
  h.pridej(data);
  return h.hex();
}

std::string sha256SouboruHex(const std::filesystem::path& cesta, std::uint64_t posun, std::optional<std::uint64_t> delka) {
  std::ifstream in(cesta, std::ios::binary);
  if (!in) throw std::runtime_error("nejde otevřít " + cesta.string());
  in.seekg(static_cast<std::streamoff>(posun));
  Sha256 h;
  std::vector<char> buf(1 << 16);
  std::uint64_t zbyva = delka ? *delka : UINT64_MAX;
  while (zbyva > 0 && in) {
    const auto chci = static_cast<std::streamsize>(std::min<std::uint64_t>(buf.size(), zbyva));
    in.read(buf.data(), chci);
    const auto precteno = in.gcount();
    if (precteno <= 0) break;
    h.pridej(std::string_view(buf.data(), static_cast<std::size_t>(precteno)));
    zbyva -= static_cast<std::uint64_t>(precteno);
  }
  if (delka && zbyva > 0) throw std::runtime_error("soubor " + cesta.string() + " je kratší než úsek");
  return h.hex();
}

}  // namespace tyrka::test
