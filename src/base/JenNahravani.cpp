#include "base/JenNahravani.h"

#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "platform/sys/Log.h"
#include "platform/sys/Prohlizec.h"
#include "platform/sys/Sbernice.h"
#include "platform/sys/UlozisteNastaveni.h"

#include <QString>
#include <QUrl>

#include <mutex>

namespace tyrka {

namespace {

bool zacinaHttps(std::string_view adresa) { return adresa.substr(0, 8) == "https://"; }

}  // namespace

void JenNahravani::nastav(const std::optional<std::string>& adresa) {
  static std::mutex mutex;
  std::optional<std::string> nova;
  if (adresa && zacinaHttps(*adresa)) nova = adresa;
  {
    std::lock_guard l(mutex);
    auto& u = sys::UlozisteNastaveni::sdilene();
    const std::string k(klic::hovoryUrl);
    if (!nova) {
      if (!u.obsahuje(k)) return;
      u.odstran(k);
      zapisDoLogu("jen nahrávání: vypnuto, plná Týrka");
    } else {
      if (u.text(k) == nova) return;
      u.nastav(k, *nova);
      zapisDoLogu("jen nahrávání: Hovory " + *nova);
    }
  }
  sys::Sbernice::sdilena().posli(std::string(zmena));
}

std::optional<std::string> JenNahravani::hovory() {
  if (!tokenTyrky()) return std::nullopt;
  auto ulozena = ulozenaAdresaHovoru();
  if (!ulozena || !zacinaHttps(*ulozena)) return std::nullopt;
  const QUrl url(QString::fromStdString(*ulozena), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return ulozena;
}

bool JenNahravani::aktivni() { return hovory().has_value(); }

void JenNahravani::otevri(sys::Vlakna& ulohy) {
  auto adresa = hovory();
  if (!adresa) return;
  sys::otevriVProhlizeci(*adresa, ulohy);
}

}  // namespace tyrka
