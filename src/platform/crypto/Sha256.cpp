#include "platform/crypto/Sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace tyrka::crypto {

namespace {

[[noreturn]] void chybaOpenSsl(const char* co) {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  throw std::runtime_error(std::string("SHA-256: ") + co + " selhalo (" + text + ")");
}

std::string naHex(const unsigned char* bajty, unsigned int delka) {
  static constexpr char cislice[] = "0123456789abcdef";
  std::string hex(static_cast<std::size_t>(delka) * 2, '0');
  for (unsigned int i = 0; i < delka; ++i) {
    hex[2 * i] = cislice[bajty[i] >> 4];
    hex[2 * i + 1] = cislice[bajty[i] & 0x0f];
  }
  return hex;
}

}  // namespace

struct Sha256::Stav {
  EVP_MD_CTX* ctx = nullptr;
  std::string vysledek;
  bool hotovo = false;
};

Sha256::Sha256() : stav_(std::make_unique<Stav>()) {
  stav_->ctx = EVP_MD_CTX_new();
  if (!stav_->ctx) chybaOpenSsl("EVP_MD_CTX_new");
  if (EVP_DigestInit_ex(stav_->ctx, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(stav_->ctx);
    chybaOpenSsl("EVP_DigestInit_ex");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(stav_->ctx); }

void Sha256::pridej(std::string_view data) {
  if (stav_->hotovo) throw std::logic_error("SHA-256: přidávání po dokončení");
  if (data.empty()) return;
  if (EVP_DigestUpdate(stav_->ctx, data.data(), data.size()) != 1) chybaOpenSsl("EVP_DigestUpdate");
}

std::string Sha256::hex() {
  if (!stav_->hotovo) {
    unsigned char otisk[EVP_MAX_MD_SIZE];
    unsigned int delka = 0;
    if (EVP_DigestFinal_ex(stav_->ctx, otisk, &delka) != 1) chybaOpenSsl("EVP_DigestFinal_ex");
    stav_->vysledek = naHex(otisk, delka);
    stav_->hotovo = true;
  }
  return stav_->vysledek;
}

std::string sha256Hex(std::string_view data) {
  unsigned char otisk[EVP_MAX_MD_SIZE];
  unsigned int delka = 0;
  if (EVP_Digest(data.data(), data.size(), otisk, &delka, EVP_sha256(), nullptr) != 1) chybaOpenSsl("EVP_Digest");
  return naHex(otisk, delka);
}

}  // namespace tyrka::crypto
