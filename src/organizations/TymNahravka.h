#pragma once
// The records of the organisation's shared recordings, as the service describes them: one recording shared
// within the organisation ("/api/org/nahravky" lists them), the detail of one ("/api/org/nahravka/<typ>/<kdo>/<id>")
// and who one recording is shared with ("/api/org/sdileni"). Read strictly (base/PrisnyJson.h): a required key
// missing, null or of another type, or an optional one of another type, makes the whole reply unreadable.
// Never written back. Plain values; any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

class PrisnyJson;

// A start the service gave no readable time for stands at 1 January of the year 1 (UTC).
inline constexpr std::chrono::sys_seconds kDalekaMinulostTymu =
    std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1};

// An internet date-time with a zone ("2025-03-03T09:05:00Z", "…+01:00"), with or without fractional seconds
// (dropped); the distant past for nothing, a missing zone or anything else. Any thread.
std::chrono::sys_seconds casTymu(const std::optional<std::string>& text);

// One recording shared within the active organisation.
struct TymNahravka {
  std::string typ;    // the record type on the service; "typ/id" is the key a move names
  std::string kdo;    // the owner on the service; part of the detail path and the sharing request, never shown
  std::string id;
  std::string autor;  // the author's display name
  std::string nazev;
  std::string druh;   // "video" for a screen video, anything else is sound
  std::optional<std::string> zacatek;  // ISO 8601 with a zone
  std::optional<std::int64_t> delka;   // seconds
  std::optional<std::string> stav;
  std::optional<std::string> kratce;   // a short summary
  std::optional<std::string> odkaz;    // the recording's page in the web application
  std::optional<bool> sdilenoSeMnou;   // "sdileno_se_mnou": shared with this user personally
  std::optional<bool> muzeSdilet;      // "muze_sdilet": this user may share it further
  std::optional<std::int64_t> sdileno;

  static TymNahravka z(const PrisnyJson& j);
  // The reply of "/api/org/nahravky": a JSON array of records; nothing when any element is unreadable.
  static std::optional<std::vector<TymNahravka>> seznamZOdpovedi(std::string_view telo);

  // "typ/kdo/id": the recording across reloads.
  std::string klic() const { return typ + "/" + kdo + "/" + id; }
  // The key of a move: "typ/id".
  std::string klicPresunu() const { return typ + "/" + id; }
  std::chrono::sys_seconds start() const { return casTymu(zacatek); }

  // Equal when the key, the title and the state are: a reload that changes only the length or the author keeps
  // the value, a new title or state makes another one.
  bool operator==(const TymNahravka& o) const { return klic() == o.klic() && nazev == o.nazev && stav == o.stav; }
};

// The detail of one shared recording.
struct TymDetailData {
  std::string nazev;
  std::string autor;
  std::optional<std::string> shrnutiMd;        // "shrnuti_md"
  std::optional<std::string> prepis;
  std::optional<std::string> odkaz;
  std::optional<bool> predbezne;               // the summary is preliminary
  std::optional<bool> predbeznyPrepis;         // "predbezny_prepis"

  static TymDetailData z(const PrisnyJson& j);
  static std::optional<TymDetailData> zOdpovedi(std::string_view telo);
  bool operator==(const TymDetailData&) const = default;
};

// What the detail's body shows for a loaded reply and the chosen tab (0 summary, 1 transcript).
struct ObsahDetailu {
  enum class Telo { shrnuti, prepis, cekaNaPrepis };
  Telo telo = Telo::cekaNaPrepis;
  bool zalozky = false;               // both texts: the tab selector "Shrnutí" / "Přepis"
  std::optional<std::string> popisek;  // "Předběžné shrnutí" / "Předběžný přepis"
  std::string text;                    // the trimmed summary or transcript shown
};
ObsahDetailu obsahDetailu(const TymDetailData& d, int zalozka);

// Who one recording is shared with.
struct SdileniStav {
  struct Clen {
    std::string id;
    std::optional<std::string> jmeno;
    std::optional<std::string> email;
    std::string role;
    static Clen z(const PrisnyJson& j);
    // The name a row shows: a non-empty jmeno, else email, else id.
    std::string zobrazeneJmeno() const;
    bool operator==(const Clen&) const = default;
  };
  std::vector<std::string> sdileno;  // member ids it is shared with
  std::vector<Clen> clenove;         // the members offered

  static SdileniStav z(const PrisnyJson& j);
  static std::optional<SdileniStav> zOdpovedi(std::string_view telo);
  // The list to send when one member's box is pressed: without its first occurrence when present, else with it
  // appended.
  static std::vector<std::string> prepnuto(std::vector<std::string> sdileno, const std::string& id);
  bool operator==(const SdileniStav&) const = default;
};

}  // namespace tyrka

template <>
struct std::hash<tyrka::TymNahravka> {
  std::size_t operator()(const tyrka::TymNahravka& n) const noexcept { return std::hash<std::string>{}(n.klic()); }
};
