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

#include "platform/sys/UlozisteNastaveni.h"
#include "support/DocasnyDomov.h"
#include "support/FakeService.h"
#include "support/LogZachyt.h"
#include "upload/Odesilac.h"

namespace tyrka::test {

class SchuzkyNaSluzbe : public ::testing::Test {
 protected:
  using json = nlohmann::json;
  using Cas = std::chrono::system_clock::time_point;

  // 2025-03-14T08:00:00Z
  static Cas ted0() { return Cas{std::chrono::seconds{1741939200}}; }

  SchuzkyNaSluzbe() : domov(sluzba) {}

  void SetUp() override {
    domov.zrusPromennou("ZRM_TYRKA_TOKEN_SOUBOR");
    sys::UlozisteNastaveni::nahradSdilene(nullptr);
    ulozToken("tajny-token");
    Odesilac::Zavislosti z;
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
  void TearDown() override { sys::UlozisteNastaveni::nahradSdilene(nullptr); }

  // Tests that need other neighbours set them here.
  virtual void upravZavislosti(Odesilac::Zavislosti&) {}

  void ulozToken(const std::string& token) {
    std::filesystem::create_directories(domov / ".config/zrm-tyrka");
    std::ofstream(domov / ".config/zrm-tyrka/token") << token << "\n";
  }
  void smazToken() { std::filesystem::remove(domov / ".config/zrm-tyrka/token"); }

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

  FakeService sluzba;
  DocasnyDomov domov;
  LogZachyt log;
  Cas ted = ted0();
  std::unique_ptr<Odesilac> odesilac;
};

}  // namespace tyrka::test
