// The shim against stand-in libraries: what it passes, in which order it calls, and its error texts.

#include "platform/speech/SherpaShim.h"
#include "platform/speech/FalesnaSherpaOvladani.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using tyrka::sherpa::Shim;

using Falesna = tyrka::test::FalesnaSherpa;

// Compares whole strings for the configuration and the call record, so an extra, missing or
// reordered call fails as surely as a wrong value.
TEST(SherpaShim, PredavaKonfiguraciAVolaVeSvemPoradi) {
  // Its constructor resets the library's state, which drops calls and settings an earlier test in
  // the same process may have left.
  Falesna f(TYRKA_FALESNA_SHERPA);
  Shim shim;
  ASSERT_EQ(shim.nactiKnihovnu(TYRKA_FALESNA_SHERPA), 0);
  void* r = shim.vytvor("/modely/parakeet", 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(f.konfigurace(),
            "sample_rate=16000 feature_dim=80 encoder=\"/modely/parakeet/encoder.onnx\" "
            "decoder=\"/modely/parakeet/decoder.onnx\" joiner=\"/modely/parakeet/joiner.onnx\" "
            "tokens=\"/modely/parakeet/tokens.txt\" num_threads=3 provider=\"cpu\" model_type=\"nemo_transducer\" "
            "decoding_method=\"greedy_search\" ostatni=nulove");

  const float vzorky[5] = {0.25f, 0, 0, 0, 0};
  char* text = shim.prepis(r, vzorky, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "ahoj svete");
  // The text goes back through the shim's own release function, since the shim is what handed it
  // out.
  zrm_sherpa_uvolni_text(text);
  EXPECT_EQ(f.frekvence(), 16000);
  EXPECT_EQ(f.prijatoVzorku(), 5);
  // Result destroyed before the stream; the recogniser is never destroyed.
  EXPECT_EQ(f.zaznam(), "vytvor;proud;zvuk;dekoduj;vysledek;zrus_vysledek;zrus_proud;");
}

// An empty transcription is a valid answer and must come as "", because null is how prepis reports
// a failure. The two records differ in one call: a result without text still has to be destroyed,
// a null result must not be.
TEST(SherpaShim, ChybejiciTextNeboVysledekDajiPrazdnyText) {
  Falesna f(TYRKA_FALESNA_SHERPA);
  Shim shim;
  ASSERT_EQ(shim.nactiKnihovnu(TYRKA_FALESNA_SHERPA), 0);
  void* r = shim.vytvor("/m", 1);
  const float v[1] = {0};
  struct Pripad {
    const char* text;
    bool bezVysledku;
    const char* zaznam;
  };
  for (const Pripad& p : {Pripad{nullptr, false, "proud;zvuk;dekoduj;vysledek;zrus_vysledek;zrus_proud;"},
                          Pripad{"x", true, "proud;zvuk;dekoduj;vysledek;zrus_proud;"}}) {
    // Also removes the "vytvor;" recorded above, so each expected record covers one transcription
    // only. The recogniser stays usable, as its handle is a fixed address in the library.
    f.vynuluj();
    f.nastav(p.text, false, false, p.bezVysledku);
    char* text = shim.prepis(r, v, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    zrm_sherpa_uvolni_text(text);
    EXPECT_EQ(f.zaznam(), p.zaznam);
  }
}

// The steps build on each other: the shim keeps its last error text, and some checks rely on a
// failed call leaving that text alone.
TEST(SherpaShim, ChyboveTexty) {
  Falesna f(TYRKA_FALESNA_SHERPA);
  Shim shim;
  // Nothing loaded yet.
  EXPECT_EQ(shim.vytvor("/m", 1), nullptr);
  EXPECT_STREQ(shim.chyba(), "knihovna není načtená");
  const float v[1] = {0};
  // An invented non-null handle, so that the missing library and not a null recogniser makes the
  // call fail. It must not be dereferenced.
  EXPECT_EQ(shim.prepis(reinterpret_cast<void*>(1), v, 1), nullptr);
  EXPECT_STREQ(shim.chyba(), "knihovna není načtená") << "no library: the error text stays as it was";

  ASSERT_EQ(shim.nactiKnihovnu(TYRKA_FALESNA_SHERPA), 0);
  f.nastav("x", /*odmitnout=*/true);
  EXPECT_EQ(shim.vytvor("/nikde/model", 2), nullptr);
  EXPECT_STREQ(shim.chyba(), "rozpoznávač se nevytvořil (model /nikde/model)");

  // nastav replaces all its settings together, so this also takes back the refusal set above and
  // lets vytvor succeed.
  f.nastav("x", false, /*bezProudu=*/true);
  void* r = shim.vytvor("/m", 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(shim.prepis(r, v, 1), nullptr);
  EXPECT_STREQ(shim.chyba(), "proud se nevytvořil");
  EXPECT_EQ(shim.prepis(nullptr, v, 1), nullptr);
  EXPECT_STREQ(shim.chyba(), "proud se nevytvořil") << "null recogniser: the error text stays as it was";
}

// Tells the return codes apart: 2 for a library lacking an entry point, 1 when dlopen fails, 0 for
// success.
TEST(SherpaShim, ChybejiciVstupniBodAChybaDlopen) {
  Shim shim;
  EXPECT_EQ(shim.nactiKnihovnu(TYRKA_FALESNA_SHERPA_NEUPLNA), 2);
  EXPECT_STREQ(shim.chyba(), "chybí SherpaOnnxGetOfflineStreamResult");
  // After a failed load the shim counts as empty, which is why the next call really tries its
  // folder instead of returning 0 straight away.
  EXPECT_FALSE(shim.jeNactena());

  const std::string nikde = std::string(TYRKA_FALESNA_SHERPA) + "/neni-tu";
  EXPECT_EQ(shim.nactiKnihovnu(nikde.c_str()), 1);
  // The loader's own message after "dlopen: ".
  const std::string cesta = nikde + "/libsherpa-onnx-c-api.so";
  // dlerror gives out a message once and then forgets it, so the test provokes the same failure
  // again to have a text to compare with.
  ASSERT_EQ(dlopen(cesta.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr);
  EXPECT_EQ(std::string(shim.chyba()), std::string("dlopen: ") + dlerror());
  EXPECT_NE(std::string(shim.chyba()).find("No such file"), std::string::npos) << shim.chyba();
}

TEST(SherpaShim, DruheNacteniNicNeotevira) {
  Shim shim;
  ASSERT_EQ(shim.nactiKnihovnu(TYRKA_FALESNA_SHERPA), 0);
  // Another folder, even one that does not exist, is not looked at once a library is loaded.
  EXPECT_EQ(shim.nactiKnihovnu("/neexistuje"), 0);
  EXPECT_TRUE(shim.jeNactena());
}

TEST(SherpaShim, TokenyACasy) {
  Falesna f(TYRKA_FALESNA_SHERPA);
  Shim shim;
  ASSERT_EQ(shim.nactiKnihovnu(TYRKA_FALESNA_SHERPA), 0);
  void* r = shim.vytvor("/m", 1);
  f.nastav(" dobrý den");
  // The pieces join to " dobrý den" with the leading space kept. The times are passed through
  // without arithmetic, so exact float comparison is right.
  f.pridejToken(" dob", 0.32f);
  f.pridejToken("rý", 0.48f);
  f.pridejToken(" den", 0.8f);
  const float v[1] = {0};
  auto t = shim.prepisSCasy(r, v, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, " dobrý den");
  EXPECT_EQ(t->tokeny, (std::vector<std::string>{" dob", "rý", " den"}));
  EXPECT_EQ(t->casy_s, (std::vector<float>{0.32f, 0.48f, 0.8f}));
  EXPECT_TRUE(t->maCasy);

  // Tokens without a timing list: the timings are missing, not empty.
  f.bezCasu(true);
  // The three tokens are still set; only their timing pointer is now null.
  t = shim.prepisSCasy(r, v, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tokeny.size(), 3u);
  EXPECT_TRUE(t->casy_s.empty());
  EXPECT_FALSE(t->maCasy);

  // No tokens at all is an empty list.
  f.vynuluj();
  f.nastav("");
  // The library returns null timings here too, yet maCasy must be true: with count 0 there is no
  // timing to miss. A check of the pointer alone would fail this case.
  t = shim.prepisSCasy(r, v, 1);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->tokeny.empty());
  EXPECT_TRUE(t->maCasy);
}

}  // namespace
