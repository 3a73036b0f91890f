// The cleaning state of a recording and the report the uploader sends: derived on each call from the
// recording's own files, the setting, the tool and the queue; nothing here changes anything.
#include "base/Nastaveni.h"
#include "base/Sluzba.h"
#include "base/TextSouboru.h"
#include "cleaning/CisteniFronta.h"
#include "cleaning/DeepFilter.h"
#include "platform/sys/Xattr.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStariCisteni = std::chrono::hours(24 * 30);
constexpr auto kCekaniOdesilani = std::chrono::minutes(20);

bool jeText(const nlohmann::json& m, const char* klic, const char* hodnota) {
  const auto it = m.find(klic);
  return it != m.end() && it->is_string() && it->get<std::string>() == hodnota;
}

std::optional<std::string> text(const nlohmann::json& m, const char* klic) {
  const auto it = m.find(klic);
  if (it == m.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<int64_t> cislo(const nlohmann::json& m, const char* klic) {
  const auto it = m.find(klic);
  if (it == m.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

// The architecture this build is for; Linux has no translated mode.
const char* cpu() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "jine";
#endif
}

bool vKarantene(const fs::path& nastroj) {
  try {
    return sys::Xattr::precti(nastroj, "com.apple.quarantine").has_value();
  } catch (...) {
    return false;
  }
}

bool maNastroj() { return CisteniZvuku::deepFilter().has_value(); }

}  // namespace

std::optional<StavCisteni> CisteniFronta::stav(const fs::path& slozka, const std::optional<nlohmann::json>& meta,
                                               std::chrono::system_clock::time_point datum) {
  if (!meta || !meta->is_object()) return std::nullopt;
  if (!jeText(*meta, "status", "completed")) return std::nullopt;
  if (meta->contains("zvuk_uklizen")) return std::nullopt;
  if (meta->contains("cisteni")) return StavCisteni::vycisteno;
  // The recording's own files first: the library asks this for every meeting on every rescan, and the setting
  // and the tool lookup cost more than the rest.
  if (std::chrono::system_clock::now() - datum >= kStariCisteni || !maBytCisteno(slozka, *meta))
    return StavCisteni::puvodni;
  return cisteniZvuku() && maNastroj() ? StavCisteni::cisti : StavCisteni::puvodni;
}

std::optional<StavCisteni> CisteniFronta::stavVidea(const fs::path& film) const {
  const ZvukFilmu& zvuk = zvukFilmu();
  // Asked only where the side file and its mark leave it open; the setting and the tool last.
  const auto rozpracovano = [&] {
    return ((zvuk.rozpracovano && zvuk.rozpracovano(film)) || jeVeFronte(Polozka::video(film))) && cisteniZvuku() &&
           maNastroj();
  };
  if (!zvuk.hotovy || !zvuk.hotovy(film)) {
    if (rozpracovano()) return StavCisteni::cisti;
    return std::nullopt;
  }
  const auto znacka = zvuk.hodnotaCisteni ? zvuk.hodnotaCisteni(film) : std::nullopt;
  if (!znacka) return rozpracovano() ? StavCisteni::cisti : StavCisteni::puvodni;
  return *znacka == "1" ? StavCisteni::vycisteno : StavCisteni::puvodni;
}

nlohmann::json CisteniFronta::stavProServer(const fs::path& slozka, const nlohmann::json& meta) const {
  const nlohmann::json m = meta.is_object() ? meta : nlohmann::json::object();
  const int64_t chyby = cislo(m, "cisteni_chyba").value_or(0);
  const bool zapnuto = cisteniZvuku();
  const auto nastroj = CisteniZvuku::deepFilter();
  nlohmann::json z = {{"verze", verzeTyrky()}, {"chyby", chyby}, {"cpu", cpu()}, {"zapnuto", zapnuto}};
  if (m.contains("cisteni_zive")) z["zive"] = true;
  if (const auto t = text(m, "cisteni_zive_vypnuto")) z["zive_vypnuto"] = prvnichZnaku(*t, 200);
  if (const auto t = text(m, "cisteni_chyba_popis")) z["popis_chyby"] = prvnichZnaku(*t, 300);

  const auto hotovo = [&z](const std::string& stav, const std::string& kod, const std::string& duvod) {
    z["stav"] = stav;
    z["duvod_kod"] = kod;
    z["duvod"] = duvod;
    return z;
  };
  if (m.contains("cisteni")) {
    if (const auto t = text(m, "cisteni_cas")) z["cas"] = *t;
    if (const auto t = cislo(m, "cisteni_trvani")) z["trvani_s"] = *t;
    if (const auto t = text(m, "cisteni_popis")) z["popis"] = prvnichZnaku(*t, 400);
    return hotovo("vycisteno", "vycisteno", "vyčištěno");
  }
  if (nastroj) z["karantena"] = vKarantene(*nastroj);

  if (!zapnuto) return hotovo("puvodni", "vypnuto", "čištění vypnuto v Nastavení");
  if (!nastroj) return hotovo("puvodni", "chybi-deep-filter", "v appce chybí deep-filter (Contents/Helpers)");
  if (!jeText(m, "status", "completed")) return hotovo("puvodni", "nedokonceno", "nahrávka není dokončená");
  if (m.contains("zvuk_uklizen")) return hotovo("puvodni", "uklizeno", "zvuk uklizen (úklid starých nahrávek)");
  std::error_code ec;
  if (!fs::exists(slozka / "mic.m4a", ec)) return hotovo("puvodni", "chybi-mic", "chybí mic.m4a");
  if (chyby >= 3) {
    return hotovo("puvodni", "moc-chyb", "čištění selhalo " + std::to_string(chyby) + "×, další pokusy už nebudou");
  }
  const std::string poznamka = chyby > 0 ? "; " + std::to_string(chyby) + ". pokus selhal" : "";
  const std::string misto = mistoVeFronte(slozka);
  if (maOdesilaniCekat(slozka, m)) return hotovo("cisti", "cisti", "ještě se čistí: " + misto + poznamka);
  return hotovo("cisti", "vyprselo", "čekání 20 min vypršelo, odesláno nevyčištěné; " + misto + poznamka);
}

std::string CisteniFronta::klicStavu(const nlohmann::json& zprava) {
  if (!zprava.is_object()) return "|0|";
  return text(zprava, "stav").value_or("") + "|" + std::to_string(cislo(zprava, "chyby").value_or(0)) + "|" +
         text(zprava, "duvod_kod").value_or("");
}

bool CisteniFronta::maOdesilaniCekat(const fs::path& slozka, const nlohmann::json& meta) {
  if (!cisteniZvuku() || !maNastroj() || !maBytCisteno(slozka, meta)) return false;
  std::error_code ec;
  const auto zmena = fs::last_write_time(slozka / "smichano.m4a", ec);
  if (ec) return false;
  const auto stari = fs::file_time_type::clock::now() - zmena;
  return stari < kCekaniOdesilani;
}

}  // namespace tyrka
