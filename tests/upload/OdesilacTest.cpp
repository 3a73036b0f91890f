/*
 * Checks the decisions of the upload step that need no real media: which organisation a meeting
 * ends up with, how metadata is merged back to disk, and when background jobs start and end. The
 * first two are tables of inputs and expected files. For the jobs, the fixture queues each one
 * instead of running it, so a test can look at the running flags between start and end and then
 * run the jobs one by one on its own thread. The last test leaves the default runner in place and
 * uses a real thread.
 */
#include "upload/Odesilac.h"
#include "base/Sluzba.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "base/OrgNahravky.h"
#include "platform/sys/Log.h"
#include "support/LogZachyt.h"
#include "support/Cekani.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// ---- srovnejOrg ----

using Org = std::optional<std::string>;

// One row compares three views of the organisation: the reply's, the one sent with the upload and
// the one in the side file. An absent value in the side file means that none is remembered there.
struct PripadOrg {
  const char* nazev;
  Org odpoved;   // what the reply named
  Org cekana;    // what the upload was sent with
  Org bocni;     // the side file before
  Org bocniPak;  // the side file after
  Org vysledek;
  Org log;       // the log line, if any
};

class SrovnejOrg : public ::testing::TestWithParam<PripadOrg> {};

// The return value, the side file and the log are checked together, because a row may return an
// organisation without storing it.
TEST_P(SrovnejOrg, AppliesTheReplysOrganisationUnlessTheComputerChangedItMeanwhile) {
  const auto& p = GetParam();
  test::DocasnyDomov domov;
  test::LogZachyt log;
  const fs::path slozka = domov / "2025-03-01_10-00-00";
  fs::create_directories(slozka);
  // Skipped for an absent value, so those rows start with no side file at all.
  if (p.bocni) OrgNahravky::zapamatuj(slozka, p.bocni);

  EXPECT_EQ(Odesilac::srovnejOrg(slozka, p.odpoved, p.cekana), p.vysledek);
  EXPECT_EQ(OrgNahravky::org(slozka), p.bocniPak);
  if (p.log) {
    EXPECT_EQ(log.radky(), std::vector<std::string>{*p.log});
  } else {
    EXPECT_TRUE(log.radky().empty());
  }
}

const std::string kPredpona = "2025-03-01_10-00-00: organizace podle serveru ";
// The reply wins only if it names an organisation other than the one sent and the side file still
// equals what was sent. Sent A, side file A, reply B: B is stored and logged. Sent A, side file C,
// reply B: C was set meanwhile and stays, without a log line. If the side file was removed
// meanwhile, the result is absent too. When the reply names nothing new, the side file counts, and
// without one the organisation that was sent.
INSTANTIATE_TEST_SUITE_P(
    OsmRadku, SrovnejOrg,
    ::testing::Values(
        PripadOrg{"odpoved_nic", std::nullopt, "A", "C", "C", "C", std::nullopt},
        PripadOrg{"odpoved_prazdna_bez_bocniho", "", "A", std::nullopt, std::nullopt, "A", std::nullopt},
        PripadOrg{"odpoved_poslana", "B", "B", "X", "X", "X", std::nullopt},
        PripadOrg{"odpoved_poslana_bez_bocniho", "B", "B", std::nullopt, std::nullopt, "B", std::nullopt},
        PripadOrg{"jina_bocni_beze_zmeny", "B", "A", "A", "B", "B", kPredpona + "B (v týrce byla A)"},
        PripadOrg{"aktivni", "B", std::nullopt, std::nullopt, "B", "B", kPredpona + "B (v týrce byla aktivní)"},
        PripadOrg{"prazdna", "B", "", "", "B", "B", kPredpona + "B (v týrce byla )"},
        PripadOrg{"bocni_zmenena", "B", "A", "C", "C", "C", std::nullopt},
        PripadOrg{"bocni_nastavena", "B", std::nullopt, "C", "C", "C", std::nullopt},
        PripadOrg{"bocni_smazana", "B", "A", std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.nazev); });

// ---- metadata ----

json precti(const fs::path& soubor) {
  // Throws on a missing or invalid file, so a failed write shows up as a failed test.
  std::ifstream f(soubor);
  return json::parse(f);
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next call reads it.
void zapis(const fs::path& soubor, const std::string& text) { std::ofstream(soubor) << text; }

struct PripadMeta {
  const char* nazev;
  const char* precteno;  // what the step read
  const char* naDisku;   // the file when the step writes ("" = missing)
  const char* upraveno;  // the step's copy
  const char* vysledek;  // the file afterwards
};

class UlozMeta : public ::testing::TestWithParam<PripadMeta> {};

// A three-way merge: the step's changes are the difference between what it read and its own copy,
// and only these are applied to the file as it is now. Keys that others wrote in the meantime
// survive.
TEST_P(UlozMeta, WritesBackOnlyWhatTheStepChanged) {
  const auto& p = GetParam();
  test::DocasnyDomov domov;
  const fs::path slozka = domov / "schuzka";
  fs::create_directories(slozka);
  if (*p.naDisku) zapis(slozka / "metadata.json", p.naDisku);

  // The order of the arguments matters: first the state the step read, then its changed copy.
  // Swapped, they would undo the step's changes.
  Odesilac::ulozMeta(slozka, json::parse(p.precteno), json::parse(p.upraveno));

  EXPECT_EQ(precti(slozka / "metadata.json"), json::parse(p.vysledek));
}

// In "krok_zmenil_i_odebral" the step turned a from 1 to 5 and dropped b and cisteni_chyba. The
// file still has b as read, so b goes; cisteni_chyba went from 1 to 2 meanwhile, so it stays with
// 2. Where the file is missing, invalid or not an object, there is nothing to merge with and the
// step's copy is written whole.
INSTANTIATE_TEST_SUITE_P(
    Tabulka, UlozMeta,
    ::testing::Values(
        PripadMeta{"cisteni_pribylo", R"({"status":"completed"})",
                   R"({"status":"completed","cisteni_cas":"2025-03-01T10:00:00Z","cisteni":1})",
                   R"({"status":"completed","server":"odeslano"})",
                   R"({"status":"completed","cisteni_cas":"2025-03-01T10:00:00Z","cisteni":1,"server":"odeslano"})"},
        PripadMeta{"soukroma_mezitim", R"({"status":"completed","soukroma":false})",
                   R"({"status":"completed","soukroma":true})",
                   R"({"status":"completed","soukroma":false,"server":"odeslano"})",
                   R"({"status":"completed","soukroma":true,"server":"odeslano"})"},
        PripadMeta{"zvuk_hned_mezitim", R"({"status":"completed"})",
                   R"({"status":"completed","zvuk_hned":"2025-03-01T10:00:00Z"})",
                   R"({"status":"completed","prepis_lokalni":"text"})",
                   R"({"status":"completed","zvuk_hned":"2025-03-01T10:00:00Z","prepis_lokalni":"text"})"},
        PripadMeta{"krok_zmenil_i_odebral", R"({"a":1,"b":2,"cisteni_chyba":1})", R"({"a":1,"b":2,"cisteni_chyba":2})",
                   R"({"a":5})", R"({"a":5,"cisteni_chyba":2})"},
        PripadMeta{"neplatny_json", R"({"status":"completed"})", "{nejde",
                   R"({"status":"completed","server":"odeslano"})", R"({"status":"completed","server":"odeslano"})"},
        PripadMeta{"pole_misto_objektu", R"({})", "[1,2]", R"({"x":1})", R"({"x":1})"},
        PripadMeta{"soubor_chybi", R"({})", "", R"({"x":1,"y":"z"})", R"({"x":1,"y":"z"})"}),
    [](const auto& info) { return std::string(info.param.nazev); });

TEST(Metadata, ReadsOnlyObjectsAndPrivacyFreshFromDisk) {
  test::DocasnyDomov domov;
  const fs::path slozka = domov / "schuzka";
  fs::create_directories(slozka);
  EXPECT_FALSE(Odesilac::meta(slozka));
  zapis(slozka / "metadata.json", "[1]");
  // Valid JSON that is not an object is treated like a missing file, and such a meeting does not
  // count as private.
  EXPECT_FALSE(Odesilac::meta(slozka));
  EXPECT_FALSE(Odesilac::soukroma(slozka));
  zapis(slozka / "metadata.json", R"({"soukroma":"true"})");
  // Only the boolean true makes a meeting private; the text "true" does not.
  EXPECT_FALSE(Odesilac::soukroma(slozka));
  zapis(slozka / "metadata.json", R"({"soukroma":true})");
  EXPECT_EQ(Odesilac::meta(slozka), json({{"soukroma", true}}));
  EXPECT_TRUE(Odesilac::soukroma(slozka));
  zapis(slozka / "metadata.json", R"({"soukroma":false})");
  EXPECT_FALSE(Odesilac::soukroma(slozka));

  // A missing file gives no value instead of an exception.
  EXPECT_FALSE(Odesilac::zmeneno(slozka / "neni.m4a"));
  EXPECT_TRUE(Odesilac::zmeneno(slozka / "metadata.json"));
}

// ---- the jobs and the catch-up pass ----

class OdesilacUlohyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unset before the service is built, so a value from the machine running the tests cannot leak
    // in.
    domov.zrusPromennou("ZRM_TYRKA_TOKEN_SOUBOR");
    Odesilac::Zavislosti z;
    z.sluzba = SluzbaTyrky::zeSouboru();
    // Returning true tells the sender that the job has started, although it merely waits in the
    // queue. Its running flag therefore stays set until the test runs it.
    z.naPozadi = [this](Odesilac::Priorita p, std::function<void()> prace) {
      std::lock_guard l(m_);
      cekajici_.emplace_back(p, std::move(prace));
      return true;
    };
    z.pripravZvukVidea = [this](const fs::path& film) {
      std::lock_guard l(m_);
      pripraveno_.push_back(film.filename().string());
    };
    // The upload of each finished meeting asks whether it must wait for its cleaning: the order of the
    // pass's meetings, and no meeting goes further.
    z.cisteni.maOdesilaniCekat = [this](const fs::path& slozka, const nlohmann::json&) {
      std::lock_guard l(m_);
      cekaNaCisteni_.push_back(slozka.filename().string());
      return true;
    };
    odesilac = std::make_unique<Odesilac>(std::move(z));
  }

  // Not part of the set-up, so that a test can also begin without a token.
  void ulozToken() { domov.ulozToken("t"); }
  std::vector<std::string> pripraveno() {
    std::lock_guard l(m_);
    return pripraveno_;
  }
  std::vector<std::string> cekaNaCisteni() {
    std::lock_guard l(m_);
    return cekaNaCisteni_;
  }
  std::size_t cekajicich() {
    std::lock_guard l(m_);
    return cekajici_.size();
  }
  // Runs the oldest started job on this thread.
  Odesilac::Priorita spustDalsi() {
    // The job is moved out under the lock and run after the lock is released. A job may start
    // another one, which locks the same non-recursive mutex in the queueing hook and would
    // otherwise hang. The queue must not be empty when this is called.
    std::pair<Odesilac::Priorita, std::function<void()>> u;
    {
      std::lock_guard l(m_);
      u = std::move(cekajici_.front());
      cekajici_.pop_front();
    }
    u.second();
    return u.first;
  }

  test::DocasnyDomov domov;
  test::LogZachyt log;
  std::unique_ptr<Odesilac> odesilac;
  // Initialised from domov, which therefore has to be declared above it.
  const fs::path koren = domov / "Movies/zrm-nahravky";

 private:
  std::mutex m_;
  std::deque<std::pair<Odesilac::Priorita, std::function<void()>>> cekajici_;
  std::vector<std::string> pripraveno_;
  std::vector<std::string> cekaNaCisteni_;
};

TEST_F(OdesilacUlohyTest, WithoutATokenNothingStarts) {
  odesilac->dohon(koren);
  odesilac->movHned(koren);
  EXPECT_EQ(cekajicich(), 0u);
  EXPECT_FALSE(odesilac->bezi());
  EXPECT_FALSE(odesilac->movBezi());
  EXPECT_FALSE(odesilac->zvukHnedBezi());

  ulozToken();
  // The same sender now starts its jobs, although it was built before the token existed: the token
  // is looked up at each start and not once in the constructor.
  odesilac->dohon(koren);
  EXPECT_EQ(cekajicich(), 3u);
}

TEST_F(OdesilacUlohyTest, TwoCatchUpsInARowStartEachJobOnce) {
  ulozToken();
  odesilac->dohon(koren);
  odesilac->dohon(koren);
  // The second call finds all three jobs marked as running and adds none, so there are three jobs
  // and not six.
  ASSERT_EQ(cekajicich(), 3u);
  EXPECT_TRUE(odesilac->movBezi());
  EXPECT_TRUE(odesilac->zvukHnedBezi());
  EXPECT_TRUE(odesilac->bezi());

  // In order: the movie loop, the audio-now loop (user-initiated), the pass.
  EXPECT_EQ(spustDalsi(), Odesilac::Priorita::uzitkova);
  EXPECT_FALSE(odesilac->movBezi());
  EXPECT_EQ(cekajicich(), 2u);  // the audio-now loop still runs, so the end of the movie loop adds nothing
  EXPECT_EQ(spustDalsi(), Odesilac::Priorita::uzivatelska);
  EXPECT_EQ(spustDalsi(), Odesilac::Priorita::uzitkova);
  EXPECT_FALSE(odesilac->bezi());
  EXPECT_FALSE(odesilac->zvukHnedBezi());
  EXPECT_EQ(cekajicich(), 0u);
}

TEST_F(OdesilacUlohyTest, CatchUpWhileThePassRunsStartsOnlyTheLoops) {
  ulozToken();
  odesilac->dohon(koren);
  spustDalsi();  // movie loop ends and asks for the audio-now loop, which is still running
  spustDalsi();  // audio-now loop ends
  ASSERT_TRUE(odesilac->bezi());
  // The pass is still queued and so counts as running. The two loops have ended and start again,
  // which gives one plus two jobs.
  odesilac->dohon(koren);
  EXPECT_EQ(cekajicich(), 3u);  // the pass still waiting, plus the two loops
}

TEST_F(OdesilacUlohyTest, EndOfTheMovieLoopStartsTheAudioNowLoop) {
  ulozToken();
  odesilac->movHned(koren);
  ASSERT_EQ(cekajicich(), 1u);
  EXPECT_FALSE(odesilac->zvukHnedBezi());
  spustDalsi();
  // The count is one again, but it is a different job: the movie loop has left the queue and the
  // audio-now loop has entered it.
  EXPECT_EQ(cekajicich(), 1u);
  EXPECT_TRUE(odesilac->zvukHnedBezi());
  EXPECT_FALSE(odesilac->movBezi());
}

TEST_F(OdesilacUlohyTest, AJobThatThrowsStillClearsItsFlag) {
  ulozToken();
  Odesilac::Zavislosti z;
  z.sluzba = SluzbaTyrky::zeSouboru();
  // The runner itself fails, so no job ever gets to clear its flag. The sender has to do that, and
  // it must also keep the exception from reaching the caller; a flag left set would block every
  // later start.
  z.naPozadi = [](Odesilac::Priorita, std::function<void()>) -> bool { throw std::runtime_error("žádné vlákno"); };
  Odesilac o(std::move(z));
  o.dohon(koren);
  EXPECT_FALSE(o.bezi());
  EXPECT_FALSE(o.movBezi());
}

TEST_F(OdesilacUlohyTest, PassVisitsMeetingFoldersOldestFirstAndIgnoresFiles) {
  ulozToken();
  // Created out of order on purpose. The names put year first and seconds last, so sorting them as
  // text gives the order in time.
  for (const char* s : {"2025-03-02_09-00-00", "2025-03-01_10-00-00", "2025-02-01_23-59-59"}) {
    fs::create_directories(koren / "schuzky" / s);
    std::ofstream(koren / "schuzky" / s / "metadata.json") << R"({"status": "completed"})";
  }
  // Its name looks like the oldest meeting, so it would come first in the list if plain files were
  // not left out.
  std::ofstream(koren / "schuzky" / "2025-01-01_00-00-00");  // a plain file
  std::ofstream(koren / "schuzky" / "poznamka.txt");

  EXPECT_EQ(Odesilac::slozkySchuzek(koren),
            (std::vector<fs::path>{koren / "schuzky/2025-02-01_23-59-59", koren / "schuzky/2025-03-01_10-00-00",
                                   koren / "schuzky/2025-03-02_09-00-00"}));

  odesilac->dohon(koren);
  spustDalsi();
  spustDalsi();
  // The two loops have run by now and neither asked about cleaning, so the names recorded below
  // come from the pass alone.
  ASSERT_TRUE(cekaNaCisteni().empty());
  spustDalsi();  // the pass
  const std::vector<std::string> ocekavano{"2025-02-01_23-59-59", "2025-03-01_10-00-00", "2025-03-02_09-00-00"};
  EXPECT_EQ(cekaNaCisteni(), ocekavano);
  EXPECT_FALSE(odesilac->bezi());
}

TEST_F(OdesilacUlohyTest, MissingMeetingFolderStillRunsTheVideoSteps) {
  // A recordings root without the meetings folder gives an empty list and no exception, so the
  // pass can go on to the videos.
  EXPECT_TRUE(Odesilac::slozkySchuzek(koren).empty());
  ulozToken();
  domov.nastavServer("http://127.0.0.1:1");  // nobody listens: the video steps' questions fail at once
  // A shared video whose audio is not cleaned yet: the cleaned-audio step hands it to the preparation.
  fs::create_directories(koren / "videa");
  // The content need not be a playable movie, because the preparation hook merely notes the file
  // name.
  std::ofstream(koren / "videa/2025-03-01_10-00-00.mov") << "film";
  std::ofstream(koren / "videa/2025-03-01_10-00-00.mov.odkaz") << "odkaz";
  odesilac->dohon(koren);
  spustDalsi();
  spustDalsi();
  log.vymaz();
  spustDalsi();
  EXPECT_EQ(pripraveno(), std::vector<std::string>{"2025-03-01_10-00-00.mov"});
  EXPECT_FALSE(odesilac->bezi());
}

TEST_F(OdesilacUlohyTest, DefaultRunnerRunsTheJobsOnThreadsOfTheirOwn) {
  ulozToken();
  // The audio-now loop is the one job that starts nothing after it ends; it reads the clock once per meeting.
  fs::create_directories(koren / "schuzky/2025-03-02_09-00-00");
  // Shared between the test and the clock function, which keeps its own pointer, so the record
  // exists as long as either of them needs it.
  struct Kde {
    std::mutex m;
    std::optional<std::thread::id> vlakno;
  };
  auto kde = std::make_shared<Kde>();
  // No runner is set here, which is the point of the test: the sender falls back to its own.
  Odesilac::Zavislosti z;
  z.sluzba = SluzbaTyrky::zeSouboru();
  z.hodiny = [kde] {
    std::lock_guard l(kde->m);
    kde->vlakno = std::this_thread::get_id();
    return std::chrono::system_clock::now();
  };
  auto o = std::make_unique<Odesilac>(std::move(z));
  o->zvukHned(koren);
  // Waits for two things, that the clock was read on some thread and that the loop has cleared its
  // flag. The second keeps the test from destroying the sender in the middle of a run.
  EXPECT_TRUE(test::pockejNa([&] {
    std::lock_guard l(kde->m);
    return kde->vlakno.has_value() && !o->zvukHnedBezi();
  }));
  std::lock_guard l(kde->m);
  EXPECT_NE(kde->vlakno, std::this_thread::get_id());
}

}  // namespace
}  // namespace tyrka
