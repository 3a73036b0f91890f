#pragma once
// A temporary home wired to a fake service with a login token, meeting folders made from metadata, and an
// uploader with a fixed clock and a stand-in cleaning queue whose report follows the metadata:
// "stav" from "test_stav" (else "puvodni"), "chyby" from "cisteni_chyba" (else 0), "duvod_kod" from
// "test_duvod" (else "nic"), and "test_popis" as a field outside the key.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/DomovSeSluzbou.h"
#include "base/Sluzba.h"
#include "upload/Odesilac.h"

namespace tyrka::test {

class SchuzkyNaSluzbe : public DomovSeSluzbou {
 protected:
  using json = nlohmann::json;
  using Cas = std::chrono::system_clock::time_point;

  // 2025-03-14T08:00:00Z
  static Cas ted0() { return Cas{std::chrono::seconds{1741939200}}; }

  void SetUp() override {
    DomovSeSluzbou::SetUp();
    Odesilac::Zavislosti z;
    z.sluzba = SluzbaTyrky::zeSouboru();
    z.hodiny = [this] { return ted; };
    z.cisteni.stavProServer = [](const std::filesystem::path&, const json& m) {
      return json{{"stav", m.value("test_stav", "puvodni")},
                  {"chyby", m.value("cisteni_chyba", 0)},
                  {"duvod_kod", m.value("test_duvod", "nic")},
                  {"duvod", "Zvuk zůstal původní."},
                  {"popis", m.value("test_popis", "")}};
    };
    z.cisteni.klicStavu = [](const json& r) {
      return r.value("stav", "") + "|" + std::to_string(r.value("chyby", 0)) + "|" + r.value("duvod_kod", "");
    };
    z.cisteni.maOdesilaniCekat = [](const std::filesystem::path&, const json&) { return false; };
    upravZavislosti(z);
    odesilac = std::make_unique<Odesilac>(std::move(z));
  }
  // Tests that need other neighbours set them here.
  virtual void upravZavislosti(Odesilac::Zavislosti&) {}

  void ulozToken(const std::string& token) { domov.ulozToken(token); }
  void smazToken() { domov.smazToken(); }

  // A meeting folder "schuzky/<nazev>" with this "metadata.json".
  std::filesystem::path schuzka(const std::string& nazev, const json& meta) {
    const auto slozka = domov / "Movies/zrm-nahravky/schuzky" / nazev;
    std::filesystem::create_directories(slozka);
    std::ofstream(slozka / "metadata.json") << meta.dump(2);
    return slozka;
  }
  static json meta(const std::filesystem::path& slozka) {
    std::ifstream f(slozka / "metadata.json");
    return json::parse(f);
  }

  Cas ted = ted0();
  std::unique_ptr<Odesilac> odesilac;
};

}  // namespace tyrka::test
