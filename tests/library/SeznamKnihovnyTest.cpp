// The native list's rules in the Prague time zone: filters, day groups and their labels around midnight and the
// year's turn, a row's second line, the arrow keys, the requested selection and the selection after rescans.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <QDateTime>

#include "library/SeznamKnihovny.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

class Seznam : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) puvodniTz_ = tz;
    setenv("TZ", "Europe/Prague", 1);
    tzset();
  }
  void TearDown() override {
    if (puvodniTz_)
      setenv("TZ", puvodniTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // A recording started at a local time "yyyy-MM-dd HH:mm".
  static Nahravka n(const char* kdy, Nahravka::Druh druh = Nahravka::Druh::schuzka,
                    std::optional<std::int64_t> delka = std::nullopt) {
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(kdy), QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_TRUE(t.isValid()) << kdy;
    Nahravka r;
    r.id = fs::path("/k") / (druh == Nahravka::Druh::video ? "videa" : "schuzky") / kdy;
    r.druh = druh;
    r.datum = Nahravka::Datum(std::chrono::seconds(t.toSecsSinceEpoch()));
    r.delka = delka;
    return r;
  }
  static std::vector<std::string> nazvy(const std::vector<SkupinaDne>& s) {
    std::vector<std::string> v;
    for (const auto& g : s) v.push_back(g.nazev + ":" + std::to_string(g.polozky.size()));
    return v;
  }

 private:
  std::optional<std::string> puvodniTz_;
};

TEST_F(Seznam, DnyAJejichNazvy) {
  const QDate dnes(2025, 3, 14);
  struct Pripad {
    QDate den;
    const char* nazev;
  } pripady[] = {
      {QDate(2025, 3, 14), "Dnes"},      {QDate(2025, 3, 13), "Včera"},       {QDate(2025, 3, 5), "5. 3."},
      {QDate(2024, 3, 5), "5. 3. 2024"}, {QDate(2025, 12, 31), "31. 12."},   {QDate(2026, 1, 1), "1. 1. 2026"},
  };
  for (const auto& p : pripady) EXPECT_EQ(nazevDne(p.den, dnes), p.nazev) << p.den.toString().toStdString();
  // On New Year's Day yesterday is last year's.
  EXPECT_EQ(nazevDne(QDate(2024, 12, 31), QDate(2025, 1, 1)), "Včera");
  EXPECT_EQ(nazevDne(QDate(2024, 12, 30), QDate(2025, 1, 1)), "30. 12. 2024");
}

TEST_F(Seznam, SkupinyPoMistnichDnech) {
  const QDate dnes(2025, 3, 14);
  const std::vector<Nahravka> v = {n("2025-03-14 00:01"), n("2025-03-13 23:59"), n("2025-03-13 08:00"),
                                   n("2025-03-05 10:00"), n("2024-03-05 10:00")};
  const auto s = skupinyDnu(v, dnes);
  EXPECT_EQ(nazvy(s), (std::vector<std::string>{"Dnes:1", "Včera:2", "5. 3.:1", "5. 3. 2024:1"}));
  EXPECT_EQ(s[1].polozky[0].id, v[1].id);
  EXPECT_EQ(s[1].den, QDate(2025, 3, 13));
  // 23:59 and 00:01 of the next day, both long ago: two groups.
  EXPECT_EQ(nazvy(skupinyDnu({n("2024-06-02 00:01"), n("2024-06-01 23:59")}, dnes)),
            (std::vector<std::string>{"2. 6. 2024:1", "1. 6. 2024:1"}));
  EXPECT_TRUE(skupinyDnu({}, dnes).empty());
}

TEST_F(Seznam, Filtry) {
  const std::vector<Nahravka> v = {n("2025-03-14 10:00"), n("2025-03-14 09:00", Nahravka::Druh::video),
                                   n("2025-03-14 08:00")};
  auto ids = [](const std::vector<Nahravka>& x) {
    std::vector<std::string> r;
    for (const auto& a : x) r.push_back(a.id.filename().string());
    return r;
  };
  EXPECT_EQ(ids(zobrazene(v, 0)), (std::vector<std::string>{"2025-03-14 10:00", "2025-03-14 09:00", "2025-03-14 08:00"}));
  EXPECT_EQ(ids(zobrazene(v, 1)), (std::vector<std::string>{"2025-03-14 10:00", "2025-03-14 08:00"}));
  EXPECT_EQ(ids(zobrazene(v, 2)), (std::vector<std::string>{"2025-03-14 09:00"}));
  EXPECT_TRUE(zobrazene({}, 0).empty());
}

TEST_F(Seznam, Podtitulky) {
  struct Pripad {
    const char* kdy;
    std::optional<std::int64_t> delka;
    const char* text;
  } pripady[] = {
      {"2025-03-14 09:05", 720, "9:05 · 12 min"}, {"2025-03-14 14:30", 45, "14:30 · 45 s"},
      {"2025-03-14 14:30", 59, "14:30 · 59 s"},   {"2025-03-14 14:30", 60, "14:30 · 1 min"},
      {"2025-03-14 14:30", 90, "14:30 · 2 min"},  {"2025-03-14 14:30", 149, "14:30 · 2 min"},
      {"2025-03-14 14:30", 150, "14:30 · 3 min"}, {"2025-03-14 14:30", 1, "14:30 · 1 s"},
      {"2025-03-14 14:30", 0, "14:30"},           {"2025-03-14 14:30", std::nullopt, "14:30"},
      {"2025-03-14 00:07", -5, "0:07"},
  };
  for (const auto& p : pripady) EXPECT_EQ(podtitulek(n(p.kdy, Nahravka::Druh::schuzka, p.delka)), p.text) << p.kdy;
}

TEST_F(Seznam, SipkyPosouvajiVyber) {
  const Nahravka a = n("2025-03-14 10:00"), b = n("2025-03-14 09:00", Nahravka::Druh::video),
                 c = n("2025-03-14 08:00");
  const std::vector<Nahravka> vse = {a, b, c};
  const std::vector<Nahravka> schuzky = zobrazene(vse, 1);
  struct Pripad {
    const char* popis;
    const std::vector<Nahravka>* seznam;
    std::optional<Nahravka> vybrana;
    int krok;
    std::optional<std::size_t> cil;
  } pripady[] = {
      {"nothing selected, down", &vse, std::nullopt, +1, 0},
      {"nothing selected, up", &vse, std::nullopt, -1, 0},
      {"down", &vse, a, +1, 1},
      {"up from the middle", &vse, b, -1, 0},
      {"up at the top stays", &vse, a, -1, 0},
      {"down on the last row stays", &vse, c, +1, 2},
      {"a video selected under Schůzky: down takes the first meeting", &schuzky, b, +1, 0},
      {"a video selected under Schůzky: up takes the first meeting", &schuzky, b, -1, 0},
      {"a record with changed fields is still found by its id", &vse,
       [&] {
         Nahravka x = b;
         x.delka = 99;
         return x;
       }(),
       +1, 2},
  };
  for (const auto& p : pripady) EXPECT_EQ(posunVyber(*p.seznam, p.vybrana, p.krok), p.cil) << p.popis;
  EXPECT_EQ(posunVyber({}, a, +1), std::nullopt) << "an empty list lets the key pass";
  EXPECT_EQ(posunVyber({}, std::nullopt, -1), std::nullopt);
}

TEST_F(Seznam, PozadovanaNahravkaSeHledaPoNormalniCeste) {
  const Nahravka a = n("2025-03-14 10:00"), b = n("2025-03-14 09:00");
  EXPECT_EQ(pozadovana({a, b}, b.id), 1u);
  EXPECT_EQ(pozadovana({a, b}, b.id / ""), 1u) << "a trailing slash";
  EXPECT_EQ(pozadovana({a, b}, b.id.parent_path() / "." / ".." / "schuzky" / b.id.filename()), 1u);
  EXPECT_EQ(pozadovana({a}, b.id), std::nullopt) << "not in the list yet: the request waits";
  EXPECT_EQ(pozadovana({}, b.id), std::nullopt);
}

TEST_F(Seznam, VyberPoPreskenovani) {
  const Nahravka a = n("2025-03-14 10:00");
  Nahravka novejsi = a;
  novejsi.delka = 300;
  // The periodic rescan: fresh fields of the same id; a recording gone keeps the selection.
  EXPECT_EQ(obnovenyVyber({novejsi}, a), novejsi);
  EXPECT_EQ(obnovenyVyber({}, a), a);
  EXPECT_EQ(obnovenyVyber({novejsi}, std::nullopt), std::nullopt);
  // After a change by the detail: the same id, or nothing (moved to the Trash).
  EXPECT_EQ(vyberPoZmene({novejsi}, a), novejsi);
  EXPECT_EQ(vyberPoZmene({}, a), std::nullopt);
}

}  // namespace
}  // namespace tyrka
