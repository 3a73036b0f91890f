/*
 * Simulates the account's life on the fake service: asking for a sign-in code, trading it for a
 * token, signing out, asking who is signed in, and deleting the account in two steps. The lists in
 * Stav only grow, and whether a token is valid is worked out from them: it was handed out, it was
 * not signed out, and its address was not deleted. Handlers and accessors share Stav under its
 * mutex, while the static checks need no lock.
 */
#include "support/SluzbaUctu.h"

#include <map>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <variant>

namespace tyrka::test {

struct SluzbaUctu::Stav {
  mutable std::mutex mutex;
  Moznosti moznosti;
  // Holds the addresses that asked for a sign-in code, as typed and with repeats, not the codes
  // themselves.
  std::vector<std::string> kody;
  std::vector<std::string> tokeny;
  std::vector<std::string> odhlasene;
  std::map<std::string, std::string> emailTokenu;     // tokens handed out → their address
  std::map<std::string, std::string> kodySmazani;     // address in lower case → the last code
  std::vector<std::string> smazane;                   // deleted addresses in lower case
  int dalsiKod = 0;

  static std::string mala(std::string t) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 letters can be.
    for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  }
  // The token of "Authorization: Bearer …", nothing without one.
  static std::optional<std::string> token(const ZaznamPozadavku& z) {
    const auto a = z.hlavicka("Authorization");
    if (!a || a->rfind("Bearer ", 0) != 0 || a->size() <= 7) return std::nullopt;
    return a->substr(7);
  }
  // A token that the sign-in did not hand out, such as a pasted access code, stands for the
  // address in moznosti.email. The result is in lower case to match the keys of kodySmazani and
  // the entries of smazane.
  std::string emailZ(const std::string& token) const {
    const auto it = emailTokenu.find(token);
    return mala(it != emailTokenu.end() ? it->second : moznosti.email);
  }
  // Works by address, not by token: once an address is deleted, all its tokens are refused,
  // including ones handed out later.
  bool smazany(const std::string& token) const {
    return std::find(smazane.begin(), smazane.end(), emailZ(token)) != smazane.end();
  }
  // Writes the whole map to a side file and renames it over the target, so a reader does not meet
  // a half-written file. The caller holds the mutex.
  void zapisSchranku() const {
    if (moznosti.schranka.empty()) return;
    const auto docasny = moznosti.schranka + ".tmp";
    {
      std::ofstream ven(docasny, std::ios::binary | std::ios::trunc);
      ven << nlohmann::json(kodySmazani).dump();
    }
    std::error_code ec;
    // With the error code a failed rename does not throw; the old file then stays in place.
    std::filesystem::rename(docasny, moznosti.schranka, ec);
  }

  // The body as a map of texts, or the answer that refuses the request.
  static std::variant<std::map<std::string, std::string>, OdpovedSluzby> over(const ZaznamPozadavku& z) {
    const auto klient = z.hlavicka("X-Uxo-Klient");
    if (!klient || klient->rfind("mac/", 0) != 0) return OdpovedSluzby::json({{"chyba", "neznámý klient"}}, 400);
    if (z.hlavicka("Content-Type") != std::optional<std::string>("application/json"))
      return OdpovedSluzby::json({{"chyba", "čekám application/json"}}, 415);
    const auto agent = z.hlavicka("User-Agent");
    if (!agent || agent->rfind("Uxo Týrka Mac (", 0) != 0) return OdpovedSluzby::json({{"chyba", "neznámý program"}}, 400);
    const auto telo = nlohmann::json::parse(z.telo, nullptr, false);
    if (!telo.is_object()) return OdpovedSluzby::json({{"chyba", "čekám objekt"}}, 400);
    std::map<std::string, std::string> texty;
    for (const auto& [k, v] : telo.items()) {
      // Only a flat object of texts passes, so a code sent as a number gives 400.
      if (!v.is_string()) return OdpovedSluzby::json({{"chyba", "čekám texty"}}, 400);
      texty[k] = v.get<std::string>();
    }
    return texty;
  }
};

SluzbaUctu::SluzbaUctu(FakeService& sluzba) : SluzbaUctu(sluzba, Moznosti{}) {}

SluzbaUctu::SluzbaUctu(FakeService& sluzba, Moznosti moznosti) : stav_(std::make_shared<Stav>()) {
  stav_->moznosti = std::move(moznosti);
  auto s = stav_;
  sluzba.nastav("POST", "/api/prihlaseni/kod", [s](const ZaznamPozadavku& z) {
    auto v = Stav::over(z);
    if (auto* o = std::get_if<OdpovedSluzby>(&v)) return *o;
    auto& telo = std::get<0>(v);
    if (telo.find("email") == telo.end()) return OdpovedSluzby::json({{"chyba", "chybí e-mail"}}, 400);
    // Returns before the address is noted, so this request does not make a sign-in possible.
    if (const auto p = telo.find("pozvanka"); p != telo.end() && p->second == "neplatna")
      return OdpovedSluzby::json({{"pozvanka", "neplatna"}});
    std::function<void(const std::string&, const std::string&)> poslano;
    std::string kod;
    {
      std::lock_guard l(s->mutex);
      s->kody.push_back(telo["email"]);
      poslano = s->moznosti.poslano;
      kod = s->moznosti.kod;
    }
    // Called after the lock is released: the callback may use this object's accessors, which would
    // deadlock on the mutex if it were still held.
    if (poslano) poslano(telo["email"], kod);
    return OdpovedSluzby::json(nlohmann::json::object());
  });
  sluzba.nastav("POST", "/api/prihlaseni/over", [s](const ZaznamPozadavku& z) {
    auto v = Stav::over(z);
    if (auto* o = std::get_if<OdpovedSluzby>(&v)) return *o;
    auto& telo = std::get<0>(v);
    std::lock_guard l(s->mutex);
    // The address has to match the one that asked for the code letter for letter, case included.
    // The entry is not used up, so the same address can sign in again and get another token.
    const bool poslan = std::find(s->kody.begin(), s->kody.end(), telo["email"]) != s->kody.end();
    if (!poslan || telo["kod"] != s->moznosti.kod) return OdpovedSluzby::json({{"chyba", "Špatný kód."}}, 401);
    // Numbering by the size of the list keeps tokens distinct because tokeny never shrinks: the
    // first ends in "-1", the second in "-2".
    const std::string token = s->moznosti.predponaTokenu + "-" + std::to_string(s->tokeny.size() + 1);
    s->tokeny.push_back(token);
    s->emailTokenu[token] = telo["email"];
    return OdpovedSluzby::json({{"token", token}, {"email", telo["email"]}});
  });
  sluzba.nastav("POST", "/api/odhlasit", [s](const ZaznamPozadavku& z) {
    auto v = Stav::over(z);
    if (auto* o = std::get_if<OdpovedSluzby>(&v)) return *o;
    const auto autorizace = z.hlavicka("Authorization");
    if (!autorizace || autorizace->rfind("Bearer ", 0) != 0 || autorizace->size() <= 7)
      return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
    std::lock_guard l(s->mutex);
    // The token stays in tokeny; "/api/ja" refuses it because it is also listed here.
    s->odhlasene.push_back(autorizace->substr(7));
    return OdpovedSluzby::json({{"ok", true}});
  });
  sluzba.nastav("POST", "/api/ucet/smazat", [s](const ZaznamPozadavku& z) {
    auto v = Stav::over(z);
    if (auto* o = std::get_if<OdpovedSluzby>(&v)) return *o;
    auto& telo = std::get<0>(v);
    std::lock_guard l(s->mutex);
    const auto token = Stav::token(z);
    if (!token || s->smazany(*token)) return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
    const std::string email = s->emailZ(*token);
    // An empty object is the first step, which issues a code; anything else is taken as the second
    // step, which confirms it.
    if (telo.empty()) {
      // A new code each time, never one that a test's wrong guess could hit.
      const int n = ++s->dalsiKod;
      // The result has six digits, from 100000 to 999999: n = 1 gives 107919, n = 2 gives 115838,
      // and n = 114 wraps around to 102766.
      const std::string kod = std::to_string(100000 + (n * 7919) % 900000);
      // Overwrites an earlier code of the address, so only the latest one confirms the deletion.
      s->kodySmazani[email] = kod;
      s->zapisSchranku();
      const auto zavinac = email.find('@');
      const std::string maska = email.substr(0, 1) + "***" + (zavinac == std::string::npos ? "" : email.substr(zavinac));
      return OdpovedSluzby::json({{"email", maska}});
    }
    const auto kod = s->kodySmazani.find(email);
    if (telo.count("kod") == 0 || kod == s->kodySmazani.end() || telo["kod"] != kod->second)
      return OdpovedSluzby::json({{"chyba", "Kód nesedí nebo vypršel."}}, 400);
    // Runs only after a match, so a wrong code can be tried again while a right one works once.
    s->kodySmazani.erase(kod);
    s->zapisSchranku();
    s->smazane.push_back(email);
    return OdpovedSluzby::json({{"ok", true}, {"data_smazana_do", "2027-01-31"}});
  });
  // Does not go through over, which demands a JSON body and its content type.
  sluzba.nastav("GET", "/api/ja", [s](const ZaznamPozadavku& z) {
    std::lock_guard l(s->mutex);
    const auto token = Stav::token(z);
    if (!token || s->smazany(*token)) return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
    const auto ma = [&token](const std::vector<std::string>& v) { return std::find(v.begin(), v.end(), *token) != v.end(); };
    // A pasted access code, or a token the sign-in handed out and nobody signed out.
    if (ma(s->moznosti.pristupoveKody)) return OdpovedSluzby::json({{"email", "jana@firma.cz"}});
    // The address comes back in lower case, whatever the case used at sign-in.
    if (ma(s->tokeny) && !ma(s->odhlasene)) return OdpovedSluzby::json({{"email", s->emailZ(*token)}});
    return OdpovedSluzby::json({{"chyba", "Nepřihlášeno"}}, 401);
  });
}

// The keys are in lower case, so look an address up that way.
std::map<std::string, std::string> SluzbaUctu::kodySmazani() const {
  std::lock_guard l(stav_->mutex);
  return stav_->kodySmazani;
}

std::vector<std::string> SluzbaUctu::smazane() const {
  std::lock_guard l(stav_->mutex);
  return stav_->smazane;
}

std::vector<std::string> SluzbaUctu::kody() const {
  std::lock_guard l(stav_->mutex);
  return stav_->kody;
}

std::vector<std::string> SluzbaUctu::tokeny() const {
  std::lock_guard l(stav_->mutex);
  return stav_->tokeny;
}

std::vector<std::string> SluzbaUctu::odhlasene() const {
  std::lock_guard l(stav_->mutex);
  return stav_->odhlasene;
}

}  // namespace tyrka::test
