#include "speech/ModelSherpa.h"

#include "platform/crypto/Sha256.h"
#include "platform/net/Http.h"
#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Log.h"
#include "speech/ChybaDiktatu.h"
#include "speech/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#ifndef TYRKA_MODEL_SHA256_ENCODER
#error "the build gives the model table (possibly empty)"
#endif

namespace tyrka {
namespace fs = std::filesystem;

std::vector<SouborModelu> tabulkaModeluSestaveni() {
  std::vector<SouborModelu> t{{"encoder.onnx", TYRKA_MODEL_SHA256_ENCODER},
                              {"decoder.onnx", TYRKA_MODEL_SHA256_DECODER},
                              {"joiner.onnx", TYRKA_MODEL_SHA256_JOINER},
                              {"tokens.txt", TYRKA_MODEL_SHA256_TOKENS}};
  for (const auto& r : t)
    if (r.sha256.size() != 64 || r.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
  return t;
}

std::string textZnacky(const std::vector<SouborModelu>& tabulka) {
  std::string s;
  for (std::size_t i = 0; i < tabulka.size(); ++i) {
    if (i) s += '\n';
    s += tabulka[i].nazev + " " + tabulka[i].sha256;
  }
  return s;
}

std::string sha256Souboru(const fs::path& soubor) {
  std::FILE* f = std::fopen(soubor.c_str(), "rb");
  if (!f) throw std::runtime_error("SHA-256 " + soubor.string() + ": " + std::strerror(errno));
  crypto::Sha256 h;
  std::vector<char> kus(4 * 1024 * 1024);
  for (;;) {
    const std::size_t n = std::fread(kus.data(), 1, kus.size(), f);
    if (n > 0) h.pridej(std::string_view(kus.data(), n));
    if (n < kus.size()) {
      if (std::ferror(f)) {
        const int e = errno;
        std::fclose(f);
        throw std::runtime_error("SHA-256 " + soubor.string() + ": " + std::strerror(e));
      }
      break;
    }
  }
  std::fclose(f);
  return h.hex();
}

namespace {

std::string prectiSoubor(const fs::path& p, bool& precteno) {
  std::ifstream f(p, std::ios::binary);
  precteno = static_cast<bool>(f);
  std::ostringstream s;
  if (f) s << f.rdbuf();
  return s.str();
}

// One file in up to 3 tries. The download goes to a temporary name in the model folder and reaches its
// own name only once its digest matched.
void stahniSoubor(const VolbyModelu& v, const SouborModelu& r) {
  const fs::path cil = v.slozka / r.nazev;
  const fs::path docasny = v.slozka / ("." + r.nazev + ".stahuje");
  for (int n = 1;; ++n) {
    try {
      net::Pozadavek p;
      p.url = v.zdroj + r.nazev;
      p.casovyLimit_s = 60;
      p.celkovyLimit_s = 10800;
      p.cilovySoubor = docasny;
      const net::Odpoved odp = net::proved(p);
      if (odp.stav != 200) throw chybaSherpa("model " + r.nazev + ": HTTP " + std::to_string(odp.stav));
      if (sha256Souboru(docasny) != r.sha256) throw chybaSherpa("model " + r.nazev + ": nesedí SHA-256");
      std::error_code ec;
      fs::remove_all(cil, ec);
      fs::rename(docasny, cil);
      return;
    } catch (const std::exception& e) {
      std::error_code ec;
      fs::remove(docasny, ec);
      zapisDoLogu("diktování: stažení " + r.nazev + " pokus " + std::to_string(n) + " selhal: " + e.what());
      if (v.cekej)
        v.cekej(std::chrono::seconds(5 * n));
      else
        std::this_thread::sleep_for(std::chrono::seconds(5 * n));
      if (n >= 3) throw;
    }
  }
}

}  // namespace

void stahniModel(const VolbyModelu& v) {
  const std::string ocekavana = textZnacky(v.tabulka);
  const fs::path znacka = v.slozka / ".overeno";
  bool precteno = false;
  const std::string ulozena = prectiSoubor(znacka, precteno);
  if (precteno && ulozena == ocekavana) {
    bool vse = true;
    for (const auto& r : v.tabulka) {
      std::error_code ec;
      if (!fs::exists(v.slozka / r.nazev, ec)) {
        vse = false;
        break;
      }
    }
    if (vse) return;
  }

  fs::create_directories(v.slozka);
  const auto start = std::chrono::steady_clock::now();
  for (const auto& r : v.tabulka) {
    const fs::path soubor = v.slozka / r.nazev;
    std::error_code ec;
    if (fs::exists(soubor, ec)) {
      try {
        if (sha256Souboru(soubor) == r.sha256) continue;
      } catch (const std::exception&) {
        // unreadable: fetched again like a wrong one
      }
    }
    stahniSoubor(v, r);
  }
  sys::zapisAtomicky(znacka, ocekavana);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  zapisDoLogu("diktování: model Parakeet (sherpa) připraven za " + rec::desetinne(s, 0) + " s");
}

}  // namespace tyrka
