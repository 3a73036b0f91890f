#include "platform/crypto/PodpisEd25519.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tyrka::crypto {

namespace {

[[noreturn]] void chybaKontroly(const char* co) {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  throw std::runtime_error(std::string("podpis: ") + co + " selhalo (" + text + ")");
}

[[noreturn]] void chybaSouboru(const std::filesystem::path& soubor, const char* co) {
  throw std::runtime_error(std::string("podpis: ") + co + " \"" + soubor.string() + "\": " + std::strerror(errno));
}

int hodnotaZnaku(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A read-only mapping of a whole file, unmapped and closed on destruction.
struct Mapovani {
  int fd = -1;
  void* data = MAP_FAILED;
  std::size_t delka = 0;
  ~Mapovani() {
    if (data != MAP_FAILED) ::munmap(data, delka);
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> zBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bajty;
  bajty.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool posledni = i + 4 == text.size();
    int h[4];
    int vyplne = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      if (c == '=' && posledni && j >= 2) {
        h[j] = 0;
        ++vyplne;
        continue;
      }
      if (vyplne > 0) return std::nullopt;  // a character after padding
      h[j] = hodnotaZnaku(c);
      if (h[j] < 0) return std::nullopt;
    }
    const unsigned v = (unsigned(h[0]) << 18) | (unsigned(h[1]) << 12) | (unsigned(h[2]) << 6) | unsigned(h[3]);
    bajty.push_back(static_cast<char>((v >> 16) & 0xff));
    if (vyplne < 2) bajty.push_back(static_cast<char>((v >> 8) & 0xff));
    if (vyplne < 1) bajty.push_back(static_cast<char>(v & 0xff));
  }
  return bajty;
}

bool overEd25519(const std::filesystem::path& soubor, std::string_view verejnyKlic, std::string_view podpis) {
  if (verejnyKlic.size() != 32 || podpis.size() != 64) return false;

  Mapovani m;
  m.fd = ::open(soubor.c_str(), O_RDONLY | O_CLOEXEC);
  if (m.fd < 0) chybaSouboru(soubor, "otevření");
  struct stat st {};
  if (::fstat(m.fd, &st) != 0) chybaSouboru(soubor, "zjištění velikosti");
  m.delka = static_cast<std::size_t>(st.st_size);
  static const unsigned char prazdne[1] = {0};
  const unsigned char* data = prazdne;
  if (m.delka > 0) {
    m.data = ::mmap(nullptr, m.delka, PROT_READ, MAP_PRIVATE, m.fd, 0);
    if (m.data == MAP_FAILED) chybaSouboru(soubor, "namapování");
    data = static_cast<const unsigned char*>(m.data);
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> klic(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(verejnyKlic.data()),
                                  verejnyKlic.size()),
      &EVP_PKEY_free);
  if (!klic) chybaKontroly("načtení veřejného klíče");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx) chybaKontroly("EVP_MD_CTX_new");
  // Ed25519 hashes the message itself: no digest is named and the bytes go in one call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, klic.get()) != 1) chybaKontroly("EVP_DigestVerifyInit");
  const int vysledek = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(podpis.data()), podpis.size(),
                                        data, m.delka);
  ERR_clear_error();  // a wrong signature leaves an entry in the thread's error queue
  return vysledek == 1;
}

}  // namespace tyrka::crypto
