#include "base/Sluzba.h"

#include "platform/sys/AtomickyZapis.h"
#include "platform/sys/Cesty.h"
#include "platform/sys/Log.h"
#include "platform/sys/Sbernice.h"

#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#ifndef TYRKA_VYCHOZI_SERVER
#error "TYRKA_VYCHOZI_SERVER must be defined by the build"
#endif

namespace tyrka {
namespace {

std::optional<std::string> prectiSoubor(const std::filesystem::path& cesta) {
  std::ifstream f(cesta, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream obsah;
  obsah << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return std::move(obsah).str();
}

// The address is acceptable when it is https, or http to this computer, and has a host.
bool prijatelnaAdresa(std::string_view adresa) {
  try {
    net::overAdresu(adresa);
    return true;
  } catch (const net::ChybaSite&) {
    return false;
  }
}

std::filesystem::path cestaSpustitelneho() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

}  // namespace

std::string_view vychoziServerTyrky() { return TYRKA_VYCHOZI_SERVER; }

std::string serverTyrky() {
  static std::mutex mutex;
  static std::optional<std::string> posledniPromenna;  // the ZRM_SERVER value last judged
  static std::string posledniVysledek;
  const char* promenna = std::getenv("ZRM_SERVER");
  const std::optional<std::string> hodnota = promenna ? std::optional<std::string>(promenna) : std::nullopt;

  std::lock_guard l(mutex);
  if (!posledniVysledek.empty() && hodnota == posledniPromenna) return posledniVysledek;
  posledniPromenna = hodnota;
  std::string vysledek(vychoziServerTyrky());
  if (hodnota && !hodnota->empty()) {
    if (prijatelnaAdresa(*hodnota))
      vysledek = *hodnota;
    else
      zapisDoLogu("server: adresa ze ZRM_SERVER odmítnuta (jen https, http jen na tento počítač), použita " +
                  vysledek);
  }
  while (vysledek.size() > 1 && vysledek.back() == '/') vysledek.pop_back();
  posledniVysledek = vysledek;
  return vysledek;
}

std::int64_t verzeZTextuInfoPlist(std::string_view xml) {
  QXmlStreamReader r(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  // The top-level dictionary only: <plist><dict><key>CFBundleVersion</key><string>412</string>…
  int hloubka = 0;
  bool dalsiJeVerze = false;
  while (!r.atEnd()) {
    auto t = r.readNext();
    if (t == QXmlStreamReader::StartElement) {
      ++hloubka;
      if (hloubka == 3 && r.name() == u"key") {
        dalsiJeVerze = r.readElementText() == u"CFBundleVersion";
        --hloubka;
        continue;
      }
      if (hloubka == 3 && dalsiJeVerze) {
        if (r.name() != u"string") return 0;
        const std::string text = r.readElementText().toStdString();
        // A whole decimal number with an optional sign, nothing else.
        std::string_view cisla = text;
        if (!cisla.empty() && (cisla.front() == '+' || cisla.front() == '-')) cisla.remove_prefix(1);
        if (cisla.empty() || cisla.find_first_not_of("0123456789") != std::string_view::npos) return 0;
        errno = 0;
        char* konec = nullptr;
        const long long v = std::strtoll(text.c_str(), &konec, 10);
        if (errno == ERANGE || !konec || *konec != '\0') return 0;
        return v;
      }
    } else if (t == QXmlStreamReader::EndElement) {
      --hloubka;
    }
  }
  return 0;
}

std::int64_t verzeZInfoPlist(const std::filesystem::path& soubor) {
  auto text = prectiSoubor(soubor);
  return text ? verzeZTextuInfoPlist(*text) : 0;
}

std::int64_t verzeTyrky() {
  static const std::int64_t verze = [] {
    const auto exe = cestaSpustitelneho();
    if (exe.empty()) return std::int64_t{0};
    // Contents/MacOS/ZRMTyrka → Contents/Info.plist
    return verzeZInfoPlist(exe.parent_path().parent_path() / "Info.plist");
  }();
  return verze;
}

std::filesystem::path souborTokenuTyrky() {
  if (const char* p = std::getenv("ZRM_TYRKA_TOKEN_SOUBOR")) return std::filesystem::path(p);
  return sys::domovskaSlozka() / ".config" / "zrm-tyrka" / "token";
}

std::optional<std::string> tokenTyrky() {
  auto obsah = prectiSoubor(souborTokenuTyrky());
  if (!obsah) return std::nullopt;
  QStringDecoder dekoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = dekoder(QByteArrayView(obsah->data(), static_cast<qsizetype>(obsah->size())));
  if (dekoder.hasError()) return std::nullopt;
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

bool ulozTokenTyrky(std::string_view token) {
  const auto soubor = souborTokenuTyrky();
  bool podarilo = true;
  if (!token.empty()) {
    try {
      sys::zapisAtomicky(soubor, token, {.jenProVlastnika = true, .vytvorSlozky = true});
    } catch (const std::exception& e) {
      // The message names the file and the reason, never the token.
      zapisDoLogu(std::string("přihlášení: token se nepodařilo uložit: ") + e.what());
      podarilo = false;
    }
  } else {
    std::error_code ec;
    std::filesystem::remove(soubor, ec);
    if (ec) {
      zapisDoLogu("přihlášení: token se nepodařilo smazat: " + ec.message());
      podarilo = false;
    }
  }
  sys::Sbernice::sdilena().posli(std::string(zmenaPrihlaseni));
  return podarilo;
}

SluzbaTyrky SluzbaTyrky::zeSouboru() { return {serverTyrky(), [] { return tokenTyrky(); }}; }

std::string klientTyrky() { return "mac/" + std::to_string(verzeTyrky()); }

net::Pozadavek pozadavekTyrky(std::string url, double casovyLimit_s) {
  net::Pozadavek p;
  p.metoda = net::Metoda::get;
  p.url = std::move(url);
  p.casovyLimit_s = casovyLimit_s;
  p.hlavicky.push_back({"X-Uxo-Klient", klientTyrky()});
  return p;
}

}  // namespace tyrka
