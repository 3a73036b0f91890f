// "--test-video-dohon": the piece upload gives up on a broken piece, the catch-up finishes the video later.

#include "selftest/TestVideoDohonu.h"

#include "base/Cas.h"
#include "base/Sluzba.h"
#include "platform/sys/AtomickyZapis.h"
#include "selftest/Samotest.h"
#include "shell/Volby.h"
#include "video-upload/DohanecVidei.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Sdileni.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace tyrka::samotest {

namespace {

// Runs the three scenes on one copied video and writes the results into `r`. Scene B needs what A
// leaves behind: a marked video with one piece absent from the server. A failed preparation ends
// the run early, as the later checks would mean nothing.
void telo(Zprava& r, const std::filesystem::path& koren, const std::filesystem::path& zdroj, long long mib) {
  namespace fs = std::filesystem;
  const auto token = tokenTyrky();
  if (!token) {
    r.over(false, "bez tokenu (~/.config/zrm-tyrka/token)");
    return;
  }
  const fs::path videa = koren / "videa";
  const fs::path video = videa / (casovaZnacka() + ".mov");
  const std::string id = KusyVidea::idVidea(video);
  std::vector<std::string> hashe;
  try {
    fs::create_directories(videa);
    {
      std::ifstream vstup(zdroj, std::ios::binary);
      if (!vstup) throw std::runtime_error("nelze otevřít " + zdroj.string());
      std::ofstream vystup(video, std::ios::binary | std::ios::trunc);
      std::string buf(1 << 20, '\0');
      // Copies at most `mib` blocks of 1,048,576 bytes and stops sooner if the source ends. gcount
      // keeps the last, shorter block at its true length. The enclosing block closes the file
      // before its hashes are computed.
      for (long long k = 0; k < mib && vstup; ++k) {
        vstup.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        vystup.write(buf.data(), vstup.gcount());
      }
      if (!vystup) throw std::runtime_error("nelze zapsat " + video.string());
    }
    sys::zapisAtomicky(video.string() + ".nazev", "Test dohnání videa (smazat)");
    DohanecVidei::oznac(video);
    hashe = KusyVidea::hashe(video);
  } catch (const std::exception& e) {
    r.over(false, std::string("výjimka: ") + e.what());
    return;
  }
  // Pieces are numbered from 0, so the source and size must give at least three pieces for piece 2
  // to exist.
  const std::size_t p = hashe.size();
  r.poznamka("video " + video.filename().string() + ", kusů " + std::to_string(p));

  // Short waits between attempts and rounds.
  KusyVidea::Zavislosti kusy{.pauzyKol = {1, 1, 1}, .odstupy = {0.2, 0.2, 0.2, 0.2, 0.2}};

  // A: piece 1 fails three times with 400, piece 2 always loses its connection.
  kusy.simulace = std::make_shared<KusyVidea::SimulaceChyb>(
      std::map<std::int64_t, KusyVidea::Simulace>{{1, {3, 400}}, {2, {1000, 0}}});
  // Giving up shows as an exception, so here the catch branch is the expected outcome and a normal
  // return fails the check.
  bool vzdal = false;
  try {
    KusyVidea::dokonci(video, "Test dohnání videa (smazat)", std::nullopt, serverTyrky(), *token, {}, {}, {}, {}, kusy);
  } catch (const std::exception& e) {
    vzdal = true;
    r.poznamka("A: vzdal se: " + KusyVidea::popis(e));
  }
  r.over(vzdal, "A: s trvale vadným kusem 2 se odeslání vzdalo");

  std::set<std::size_t> shodne;
  try {
    const auto drzene = KusyVidea::naServeru(id, serverTyrky(), *token, "/api/video");
    const auto mistni = KusyVidea::hashe(video);
    // Counts a piece only if its hash equals the local one. The range is tested before the index
    // is used, and the sign before the cast to an unsigned type.
    for (const auto& [i, h] : drzene)
      if (i >= 0 && static_cast<std::size_t>(i) < mistni.size() && mistni[static_cast<std::size_t>(i)] == h)
        shodne.insert(static_cast<std::size_t>(i));
  } catch (const std::exception& e) {
    r.over(false, std::string("výjimka: ") + e.what());
    return;
  }
  // With 10 pieces the server must hold 9, and the absent one must be piece 2. Piece 1 is
  // therefore among them despite its three refusals.
  r.over(p == shodne.size() + 1 && !shodne.count(2), "A: na serveru všechny kusy kromě 2 (" +
                                                         std::to_string(shodne.size()) + "/" + std::to_string(p) +
                                                         "), kus 1 prošel opakováním");
  r.over(fs::exists(KusyVidea::souborZnacky(video)) && !Sdileni::odkaz(video),
         "A: značka .odeslat zůstala, odkaz není");
  r.over(DohanecVidei::cekajici(koren, std::chrono::system_clock::now()).size() == 1, "A: video čeká na dohnání");

  // B: the catch-up, with piece 2 failing through the whole first round and twice more in the second.
  kusy.simulace = std::make_shared<KusyVidea::SimulaceChyb>(std::map<std::int64_t, KusyVidea::Simulace>{{2, {8, 499}}});
  const auto zacatek = std::chrono::steady_clock::now();
  // Gets the same `kusy` with a new set of simulated failures and returns how many videos it
  // finished.
  const int dohnano = DohanecVidei::dohon(koren, serverTyrky(), *token, {}, {}, {}, kusy);
  const double trvani = std::chrono::duration<double>(std::chrono::steady_clock::now() - zacatek).count();
  const auto simulace = kusy.simulace->zbyva();
  // Nothing left over proves that all eight failures were used up. Five waits allow six attempts
  // in a round, so six failures fill the first round and two fall into the second.
  const bool vycerpano = simulace.count(2) && simulace.at(2).pocet == 0;
  char sekundy[32];
  std::snprintf(sekundy, sizeof sekundy, "%.1f", trvani);
  r.over(dohnano == 1 && vycerpano,
         std::string("B: dohnání doposlalo 1 video, kus 2 prošel až ve 2. kole, za ") + sekundy + " s");
  const auto odkaz = Sdileni::odkaz(video);
  r.over(odkaz && odkaz->rfind("https://", 0) == 0, "B: odkaz " + odkaz.value_or("není"));
  r.over(!fs::exists(KusyVidea::souborZnacky(video)) &&
             DohanecVidei::cekajici(koren, std::chrono::system_clock::now()).empty(),
         "B: značka smazaná, nic nečeká");

  // C: a video named by a time more than 7 days ago.
  const fs::path stare = videa / "2020-01-01_10-00-00.mov";
  // Creates an empty file. It is new on the disk, so its age can come only from the date in its
  // name.
  std::ofstream(stare, std::ios::binary).flush();
  DohanecVidei::oznac(stare);
  r.over(DohanecVidei::cekajici(koren, std::chrono::system_clock::now()).empty(), "C: video starší 7 dní se nedohání");
}

}  // namespace

// The first argument is the source video. The arguments go into a VybranyRezim because mibDohonu
// reads the size from that type.
int testVideoDohonu(const std::vector<std::string>& argumenty) {
  if (argumenty.empty()) return 1;
  VybranyRezim volba;
  volba.rezim = Rezim::testVideoDohon;
  volba.argumenty = argumenty;
  const long long mib = mibDohonu(volba);
  Zprava zprava;
  const auto koren = docasnaSlozkaTestu("zrm-test-dohon-");
  if (!koren) {
    zprava.over(false, "výjimka: dočasnou složku nelze vytvořit");
    return zprava.dokonci();
  }
  // The lambda holds references to local variables, so the call must not return before the work
  // has ended.
  spustAPockej([&] { telo(zprava, *koren, argumenty[0], mib); });
  // Removal reports into `ec` instead of throwing, so a folder that cannot be deleted does not
  // change the test's result.
  std::error_code ec;
  std::filesystem::remove_all(*koren, ec);
  return zprava.dokonci();
}

}  // namespace tyrka::samotest
