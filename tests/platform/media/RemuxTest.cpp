// Stream copies: picking tracks out, joining parts, refusing parts that do not fit.

#include <gtest/gtest.h>

#include "PomocMedia.h"
#include "platform/media/ChybaMedia.h"
#include "platform/media/CteckaZvuku.h"
#include "platform/media/InfoMedia.h"
#include "platform/media/Remux.h"
#include "platform/media/ZapisFilmu.h"
#include "support/Cekani.h"
#include "support/MediaFixtury.h"

namespace media = tyrka::media;
using namespace tyrka::test;
using namespace std::chrono_literals;

namespace {

// A screen video part like the recorder writes: HEVC + `zvuku` AAC tracks (tones 300, 600, … Hz).
std::filesystem::path cast(const DocasnaSlozka& d, const std::string& jmeno, double sekund, int zvuku = 2,
                           int sirka = 320, int vyska = 240) {
  const auto soubor = d / jmeno;
  media::ZapisFilmu w(soubor);
  auto* v = w.pridejVideo({.sirka = sirka, .vyska = vyska});
  std::vector<media::ZapisFilmu::VstupZvuku*> a;
  for (int i = 0; i < zvuku; ++i) a.push_back(w.pridejZvuk({}));
  if (!w.zacni()) throw std::runtime_error("zapisovač nezačal");
  const auto t0 = ted();
  w.zacniRelaci(t0);
  auto px = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(sirka * vyska * 4), 77);
  const int kroku = static_cast<int>(sekund * 50);
  for (int i = 0; i < kroku; ++i) {
    const auto t = t0 + i * 20ms;
    for (int j = 0; j < zvuku; ++j) {
      pockejNa([&] { return a[j]->pripravenNaData(); });
      a[j]->pripoj(media::ZvukovyBlok::monoFloat(sinus(300.0 * (j + 1), 48000, i * 960, 960), 48000, t));
    }
    if (i % 2 == 0) {
      pockejNa([&] { return v->pripravenNaData(); });
      v->pripoj({sirka, vyska, sirka * 4, px, t});
    }
  }
  if (!w.dokonci()) throw std::runtime_error("zapisovač nedokončil");
  return soubor;
}

TEST(Spojeni, DveCastiDajiSouctovouDelku) {
  DocasnaSlozka d;
  const auto a = cast(d, "B.mov", 2.0), b = cast(d, "B.cast2.mov", 1.6);
  const auto cil = d / "spojene.mov";
  std::vector<double> prubeh;
  const auto r = media::spoj({{a}, {b}}, cil, {.prubeh = [&](double x) { prubeh.push_back(x); }});
  EXPECT_NEAR(r.delka_s, 3.6, 0.001);
  EXPECT_EQ(r.zvukovychStop, 2);
  EXPECT_TRUE(r.video);
  EXPECT_EQ(prubeh, (std::vector<double>{0.5, 1.0}));
  const auto info = media::zjistiInfo(cil);
  ASSERT_EQ(info.stopy.size(), 3u);
  EXPECT_EQ(info.stopy[0].kodek, "hevc");
  EXPECT_NEAR(info.delka_s.value_or(0), 3.6, 0.001);
  EXPECT_NEAR(info.stopy[0].konec_s.value_or(0), 3.6, 0.001);
  for (int s = 0; s < 2; ++s) {
    const auto v = media::nactiZvuk(cil, {.stopa = s});
    EXPECT_NEAR(static_cast<double>(v.size()), 3.6 * 48000, 1100) << s;  // within one AAC frame at the seam
    // Each part on its own (the seam itself has the next part's first AAC frame faded in over ~10 ms).
    const std::vector<float> prvni(v.begin(), v.begin() + 48000 * 19 / 10), druha(v.begin() + 48000 * 21 / 10, v.end());
    EXPECT_NEAR(odhadFrekvence(prvni, 48000), 300.0 * (s + 1), 1) << s;
    EXPECT_NEAR(odhadFrekvence(druha, 48000), 300.0 * (s + 1), 1) << s;
  }
  // Only the finished file, no temporary.
  int souboru = 0;
  for (const auto& e : std::filesystem::directory_iterator(d.cesta())) souboru += e.path().filename().string()[0] == '.';
  EXPECT_EQ(souboru, 0);
}

TEST(Spojeni, DelkaCastiOmezujeAPosunujeDalsi) {
  DocasnaSlozka d;
  const auto a = cast(d, "a.mov", 2.0, 2), b = cast(d, "b.mov", 1.0, 1), c = cast(d, "c.mov", 1.0, 2);
  const auto cil = d / "spojene.mov";
  const auto r = media::spoj({{a, 1.2}, {b}, {c}}, cil);
  EXPECT_EQ(r.zvukovychStop, 2);  // the most any part has
  EXPECT_NEAR(r.delka_s, 3.2, 0.001);
  const auto info = media::zjistiInfo(cil);
  EXPECT_EQ(info.zvukoveStopy().size(), 2u);
  EXPECT_NEAR(info.stopy[0].konec_s.value_or(0), 3.2, 0.001);
  // The second track has nothing during the middle part, and its last part starts at 2.2 s.
  media::CteckaZvuku druha(cil, {.stopa = 1});
  double konecPrvniho = 0, zacatekDruheho = -1;
  while (auto k = druha.dalsi()) {
    if (k->cas_s < 2.0) konecPrvniho = k->cas_s + static_cast<double>(k->snimku) / 48000;
    else if (zacatekDruheho < 0) zacatekDruheho = k->cas_s;
  }
  EXPECT_NEAR(konecPrvniho, 1.2, 0.03);
  EXPECT_NEAR(zacatekDruheho, 2.2, 0.03);
}

TEST(Spojeni, RozdilneParametrySelzouCiste) {
  DocasnaSlozka d;
  const auto a = cast(d, "a.mov", 1.0), b = cast(d, "b.mov", 1.0, 2, 640, 360);
  const auto cil = d / "spojene.mov";
  try {
    media::spoj({{a}, {b}}, cil);
    FAIL() << "spojení mělo selhat";
  } catch (const media::ChybaMedia& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("b.mov"), std::string::npos) << text;
    EXPECT_NE(text.find("obraz"), std::string::npos) << text;
    EXPECT_NE(text.find("640x360"), std::string::npos) << text;
  }
  EXPECT_FALSE(std::filesystem::exists(cil));
  const auto zvuk = udelejTon(d.cesta(), "ton.m4a", {.kodek = "aac"});
  EXPECT_THROW(media::spoj({{a}, {zvuk}}, cil), media::ChybaMedia);  // video and no video
  EXPECT_THROW(media::spoj({}, cil), media::ChybaMedia);
  EXPECT_THROW(media::spoj({{a}, {d / "neni.mov"}}, cil), media::ChybaMedia);
  for (const auto& e : std::filesystem::directory_iterator(d.cesta()))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(Spojeni, ZruseniZastaviBezVystupu) {
  DocasnaSlozka d;
  const auto a = cast(d, "a.mov", 1.0);
  std::stop_source zastav;
  zastav.request_stop();
  const auto cil = d / "spojene.mov";
  EXPECT_THROW(media::spoj({{a}, {a}}, cil, {.zastavit = zastav.get_token()}), media::ChybaMedia);
  EXPECT_THROW(media::remux({{a}}, cil, {.zastavit = zastav.get_token()}), media::ChybaMedia);
  EXPECT_FALSE(std::filesystem::exists(cil));
}

TEST(Remux, VybranaStopaBezPrekodovani) {
  DocasnaSlozka d;
  const auto a = cast(d, "a.mov", 1.0);
  const auto cil = d / "mikrofon.m4a";
  media::remux({{a, {2}}}, cil);
  const auto info = media::zjistiInfo(cil);
  ASSERT_EQ(info.stopy.size(), 1u);
  EXPECT_EQ(info.stopy[0].kodek, "aac");
  const auto v = media::nactiZvuk(cil);
  EXPECT_EQ(v.size(), 48000u);  // exact, priming and padding carried over
  EXPECT_NEAR(odhadFrekvence(v, 48000), 600, 1);

  // Video of one file with the sound of another.
  const auto ton = udelejTon(d.cesta(), "ton.m4a", {.frekvence_hz = 900, .delka_s = 1.0, .kodek = "aac"});
  const auto spojeny = d / "spojeny.mov";
  media::remux({{a, {0}}, {ton}}, spojeny);
  const auto i = ffprobe(spojeny);
  ASSERT_EQ(i.proudy.size(), 2u);
  EXPECT_EQ(i.proudy[0].kodek, "hevc");
  EXPECT_NEAR(odhadFrekvence(media::nactiZvuk(spojeny), 48000), 900, 1);

  EXPECT_THROW(media::remux({{a, {7}}}, d / "x.m4a"), media::ChybaMedia);
  EXPECT_THROW(media::remux({{a}}, d / "x.neznamy"), media::ChybaMedia);
}

}  // namespace
