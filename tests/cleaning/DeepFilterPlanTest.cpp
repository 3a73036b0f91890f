// Noise-suppression runs without running anything: the chunk plan, the worker count, and which tool file
// may be run at all.

#include "cleaning/DeepFilter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FalesnyNastroj.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using CisteniZvuku::Kus;
using CisteniZvuku::kJadroKusu;

TEST(PlanKusu, JadraPokryjiStopuSOkraji) {
  const fs::path s = "/prac/df-mic";
  struct Pripad {
    int64_t n, jadro;
    std::vector<Kus> kusy;
  };
  const int64_t K = kJadroKusu;
  const std::vector<Pripad> pripady = {
      {1000, K, {{0, 0, 1000, 0, 1000, s / "mic-0000.wav"}}},
      {K, K, {{0, 0, K, 0, K, s / "mic-0000.wav"}}},
      {K + 1, K, {{0, 0, K + 1, 0, K, s / "mic-0000.wav"}, {1, K - 96'000, K + 1, K, K + 1, s / "mic-0001.wav"}}},
      // A core less than 2 s into the track starts its span at 0; the last span ends at n.
      {250'000, 50'000,
       {{0, 0, 66'800, 0, 50'000, s / "mic-0000.wav"},
        {1, 0, 116'800, 50'000, 100'000, s / "mic-0001.wav"},
        {2, 4'000, 166'800, 100'000, 150'000, s / "mic-0002.wav"},
        {3, 54'000, 216'800, 150'000, 200'000, s / "mic-0003.wav"},
        {4, 104'000, 250'000, 200'000, 250'000, s / "mic-0004.wav"}}},
      {0, K, {{0, 0, 0, 0, 0, s / "mic-0000.wav"}}},
  };
  for (const auto& p : pripady) EXPECT_EQ(CisteniZvuku::planKusu(p.n, s, "mic", p.jadro), p.kusy) << p.n;
  const auto mnoho = CisteniZvuku::planKusu(10'001, s, "mic-p12", 1);
  EXPECT_EQ(mnoho.back().vystup, s / "mic-p12-10000.wav");
  EXPECT_EQ(mnoho[7].vystup, s / "mic-p12-0007.wav");
}

TEST(PocetPracovniku, JedenNaTriJadraNejvyseCtyri) {
  const std::vector<std::pair<int, int>> tabulka = {{1, 1}, {2, 1}, {5, 1}, {6, 2}, {8, 2},
                                                    {9, 3}, {11, 3}, {12, 4}, {64, 4}};
  for (auto [jader, pracovniku] : tabulka) EXPECT_EQ(CisteniZvuku::pocetPracovniku(jader), pracovniku) << jader;
}

class HledaniNastroje : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override {
    balicek = domov.tmp() / "Uxo Týrka.app";
    program = balicek / "Contents" / "MacOS" / "ZRMTyrka";
    fs::create_directories(program.parent_path());
    nastroj = test::falesnyNastroj(balicek / "Contents" / "Helpers", "deep-filter", "exit 0");
    jiny = test::falesnyNastroj(domov.tmp() / "jinde", "df", "exit 0");
  }
  fs::path balicek, program, nastroj, jiny;
};

TEST_F(HledaniNastroje, NejdrivBalicekPakPromenna) {
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program, jiny.c_str()), nastroj);
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program, nullptr), nastroj);
  fs::remove(nastroj);
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program, jiny.c_str()), jiny);
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program, nullptr), std::nullopt);
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program, ""), std::nullopt);
  // A program outside a bundle has no helper beside it, even when the folders look alike.
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(domov.tmp() / "ZRMTyrka", nullptr), std::nullopt);
}

TEST_F(HledaniNastroje, OdmitneCoSmiMenitIJini) {
  struct Pripad {
    fs::path cesta;
    mode_t mod;
    bool prijat;
  };
  const std::vector<Pripad> pripady = {
      {jiny, 0755, true},
      {jiny, 0700, true},
      {jiny, 0775, false},               // the group may change the tool
      {jiny, 0757, false},               // others may
      {jiny, 0644, false},               // not executable
      {jiny.parent_path(), 0777, false}, // others may swap the tool in its folder
      {jiny.parent_path(), 0775, false},
      {jiny.parent_path(), 0755, true},
  };
  for (const auto& p : pripady) {
    const auto puvodni = fs::status(p.cesta).permissions();
    ::chmod(p.cesta.c_str(), p.mod);
    EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program / "nic", jiny.c_str()).has_value(), p.prijat)
        << p.cesta << " " << std::oct << p.mod;
    fs::permissions(p.cesta, puvodni);
  }
  // A refused tool in the bundle gives way to the variable's.
  ::chmod(nastroj.c_str(), 0777);
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program, jiny.c_str()), jiny);
  // A link into a folder others may change is refused, wherever the link itself lies.
  const fs::path otevrena = domov.tmp() / "otevrena";
  fs::create_directories(otevrena);
  const fs::path cil = test::falesnyNastroj(otevrena, "df", "exit 0");
  ::chmod(otevrena.c_str(), 0777);
  fs::create_symlink(cil, domov.tmp() / "jinde" / "odkaz");
  EXPECT_EQ(CisteniZvuku::najdiDeepFilter(program / "nic", (domov.tmp() / "jinde" / "odkaz").c_str()), std::nullopt);
  EXPECT_TRUE(CisteniZvuku::proNebezpecny(domov.tmp() / "jinde" / "odkaz"));
  EXPECT_FALSE(CisteniZvuku::proNebezpecny(jiny));
  EXPECT_TRUE(CisteniZvuku::proNebezpecny(domov.tmp() / "nic"));
}

}  // namespace
}  // namespace tyrka
