#include "cleaning/Zapis.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "cleaning/Chyba.h"
#include "platform/media/ZapisZvuku.h"

namespace tyrka::CisteniZvuku {

namespace {

media::VolbyZapisuZvuku volby(const std::filesystem::path& soubor, Zapis::Typ typ) {
  media::VolbyZapisuZvuku v;
  v.frekvence_hz = 48000;
  v.kanaly = 1;
  switch (typ) {
    case Zapis::Typ::caf:
      // The samples' kind is fixed; the container follows the name (a ".wav" name gets float WAV).
      v.format = soubor.extension() == ".wav" ? media::FormatZvukovehoSouboru::wavFloat32
                                              : media::FormatZvukovehoSouboru::cafFloat32;
      break;
    case Zapis::Typ::wav:
      v.format = media::FormatZvukovehoSouboru::wavInt16;
      break;
    case Zapis::Typ::aac128:
      v.format = media::FormatZvukovehoSouboru::aacM4a;
      v.bitovyTok_bps = 128000;
      break;
    case Zapis::Typ::aac96:
      v.format = media::FormatZvukovehoSouboru::aacM4a;
      v.bitovyTok_bps = 96000;
      break;
  }
  return v;
}

}  // namespace

Zapis::Zapis(const std::filesystem::path& soubor, Typ typ) {
  std::error_code ec;
  std::filesystem::remove(soubor, ec);  // a stale file goes first; a failure shows when creating
  f_ = std::make_unique<media::ZapisZvuku>(soubor, volby(soubor, typ));
}

Zapis::~Zapis() {
  try {
    zavri();
  } catch (const std::exception&) {
    // Nobody to tell: the caller that wanted to know closes explicitly.
  }
}

void Zapis::zapis(const float* vzorky, int64_t n) {
  if (!f_) throw Chyba("zápis už je zavřený");
  for (int64_t od = 0; od < n; od += kKus) {
    const int64_t k = std::min<int64_t>(kKus, n - od);
    f_->zapis(std::span<const float>(vzorky + od, static_cast<size_t>(k)));
  }
}

void Zapis::zavri() {
  if (!f_) return;
  auto f = std::move(f_);
  f->dokonci();
}

}  // namespace tyrka::CisteniZvuku
