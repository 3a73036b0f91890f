// Joining a video's parts: the rules (limits, tolerance, part lengths, error texts and their one-line form) as
// tables.

#include "video/Slepovani.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/media/ChybaMedia.h"
#include "platform/media/InfoMedia.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

// ---- Rules --------------------------------------------------------------------------------------------------

TEST(SlepovaniPravidla, LimitJeCtvrtinaAlesponDveMinuty) {
  // A quarter of the total cut to whole seconds, but at least 120. The change comes at 484 s:
  // 483.9 / 4 = 120.97 gives 120 and 484 / 4 gives 121. At the upper end 3600.9 / 4 = 900.2 gives
  // 900.
  const struct {
    double celkem;
    std::int64_t limit;
  } pripady[] = {{0.6, 120}, {100, 120}, {480, 120}, {483.9, 120}, {484, 121}, {1000, 250}, {3600.9, 900}};
  for (const auto& p : pripady) EXPECT_EQ(Slepovani::limit_s(p.celkem), p.limit) << p.celkem;
}

TEST(SlepovaniPravidla, ToleranceJednoProcentoAlesponTriSekundy) {
  // The allowed difference is the larger of 1 % and 3 s, with the edge included. For 200 s that is
  // 3 s, so 197.0 passes and 196.9 does not; for 1000 s it is 10 s. NaN and infinity fail. A total
  // of 2.9 s accepts even a length of 0, so very short joins get no real check from this rule.
  const struct {
    double d, celkem;
    bool sedi;
  } pripady[] = {
      {197.0, 200, true},  {196.9, 200, false}, {203.0, 200, true},   {203.1, 200, false}, {990, 1000, true},
      {989.9, 1000, false}, {1010, 1000, true}, {NAN, 200, false},     {INFINITY, 200, false}, {0, 2.9, true},
  };
  for (const auto& p : pripady) EXPECT_EQ(Slepovani::sediDelka(p.d, p.celkem), p.sedi) << p.d << " / " << p.celkem;
}

// Builds file information by hand, without a movie: a video track that has only its end set, and a
// sound track with no end given, so a length can come only from the picture or from the file.
media::InfoSouboru info(std::optional<double> konecVidea, std::optional<double> delkaSouboru, bool video = true) {
  media::InfoSouboru i;
  if (video) {
    media::InfoStopy v;
    v.druh = media::DruhStopy::video;
    v.konec_s = konecVidea;
    i.stopy.push_back(v);
  }
  media::InfoStopy a;
  a.druh = media::DruhStopy::zvuk;
  a.index = 1;
  i.stopy.push_back(a);
  i.delka_s = delkaSouboru;
  return i;
}

TEST(SlepovaniPravidla, DelkaCastiJeKonecObrazuJinakDelkaSouboru) {
  // The last row differs from the one before it: a file length of 0 is still returned as a length,
  // and the part is turned down later for being too short.
  const struct {
    media::InfoSouboru info;
    std::optional<double> delka;
    bool pouzitelna;
  } pripady[] = {
      {info(12.0, 14.0), 12.0, true},   // the video's end (a start at 2 s plus 10 s counts as 12 s)
      {info(std::nullopt, 5.0), 5.0, true},
      {info(0.0, 5.0), 5.0, true},      // an end not above zero falls back to the file
      {info(NAN, 5.0), 5.0, true},
      {info(0.5, 9.0), 0.5, false},     // exactly half a second is empty
      {info(0.51, 9.0), 0.51, true},
      {info(std::nullopt, std::nullopt), std::nullopt, false},
      {info(std::nullopt, 0.0), 0.0, false},
  };
  for (const auto& p : pripady) {
    const auto d = Slepovani::delkaCasti(p.info);
    EXPECT_EQ(d.has_value(), p.delka.has_value());
    // Both sides are checked, so that a mismatch reported above does not lead to reading an empty
    // value.
    if (d && p.delka) {
      EXPECT_DOUBLE_EQ(*d, *p.delka);
    }
    // A part is usable when its length is known and above 0.5 s. In the message -1 stands for no
    // length.
    EXPECT_EQ(Slepovani::jePouzitelna(d), p.pouzitelna) << (p.delka ? *p.delka : -1);
  }
}

TEST(SlepovaniPravidla, ChybyMajiTextyAKody) {
  // Lengths in the texts are cut to whole seconds: 196.9 reads as 196 and 12.7 as 12. The code
  // belongs to the kind of error and appears in the one-line form, so renumbering the kinds would
  // change the log.
  const struct {
    Slepovani::Chyba chyba;
    std::string text;
    int kod;
  } pripady[] = {
      {Slepovani::Chyba::limit(121), "nedoběhlo do 121 s", 0},
      {Slepovani::Chyba::kontrola(196.9, 200), "výsledek má 196 s místo 200 s", 1},
      {Slepovani::Chyba::kontrola(0, 12.7), "výsledek má 0 s místo 12 s", 1},
      {Slepovani::Chyba::zapis("zapisovač selhal"), "zapisovač selhal", 2},
      {Slepovani::Chyba::nic(), "žádná část nemá video", 3},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(p.chyba.what(), p.text);
    EXPECT_EQ(p.chyba.kod(), p.kod);
    EXPECT_EQ(Slepovani::popis(p.chyba), "ZRMTyrka.Slepovani.Chyba " + std::to_string(p.kod) + " " + p.text);
  }
}

// Holds an exception beyond its catch block, so the tables can keep errors of different types side
// by side. Returns null when nothing was thrown.
std::exception_ptr zachyt(const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(SlepovaniPravidla, PopisPridaVnorenouChybuBezJejihoTextu) {
  const auto vnorena = zachyt([] {
    try {
      throw media::ChybaMedia("čtení selhalo: End of file", -541478725);
    } catch (...) {
      // Has to be called inside the catch block, where the media error is still the current one
      // and gets attached to the new error.
      std::throw_with_nested(Slepovani::Chyba::zapis("přepis a.mov selhal"));
    }
  });
  // The outer error is written in full; of the nested one only the domain and the code follow
  // after the slash.
  EXPECT_EQ(Slepovani::popis(vnorena), "ZRMTyrka.Slepovani.Chyba 2 přepis a.mov selhal / FFmpeg -541478725");

  // A media error is described as "tyrka.media 0" when it has no code and as "FFmpeg" with the
  // number when it has one. A file system error gives its category and value, and other exceptions
  // fall under "std::exception 0".
  const struct {
    std::exception_ptr chyba;
    std::string zacatek;
  } pripady[] = {
      {zachyt([] { throw media::ChybaMedia("spojení: obraz má jiné parametry"); }),
       "tyrka.media 0 spojení: obraz má jiné parametry"},
      {zachyt([] { throw media::ChybaMedia("zápis selhal: No space left on device", -28); }),
       "FFmpeg -28 zápis selhal: No space left on device"},
      {zachyt([] { throw fs::filesystem_error("rename", "a", "b", std::make_error_code(std::errc::no_such_file_or_directory)); }),
       "generic 2 "},
      {zachyt([] { throw std::runtime_error("jiná"); }), "std::exception 0 jiná"},
  };
  // Only the beginning is compared, since the text of a filesystem_error depends on the standard
  // library.
  for (const auto& p : pripady) EXPECT_EQ(Slepovani::popis(p.chyba).rfind(p.zacatek, 0), 0u) << Slepovani::popis(p.chyba);
}

}  // namespace
}  // namespace tyrka
