// A screen video recorded through the application on the test display and sound server, with the live upload
// and the share link at the stop: the link is on the X11 clipboard moments after the stop, stored beside the
// movie with its pending marker gone, and the service holds exactly the local movie.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "app/Jadro.h"
#include "app/ui/App.h"
#include "base/Koren.h"
#include "base/Sluzba.h"
#include "recorder/Nahravac.h"
#include "support/FakeService.h"
#include "support/NastaveniTestPomoc.h"
#include "support/Prikaz.h"
#include "support/QtAplikaceTestu.h"
#include "support/SluzbaKusu.h"
#include "video-upload/KusyVidea.h"
#include "video-upload/Sdileni.h"

TYRKA_QT_APLIKACE_TESTU("app_sdileni_test");

namespace tyrka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string obsah(const fs::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The clipboard as another program pastes it, read while this program keeps serving its selection.
std::string schrankaX11() {
  auto cteni = std::async(std::launch::async, [] {
    try {
      return test::spustPrikaz({"xclip", "-selection", "clipboard", "-o"}, 5s).vystup;
    } catch (const std::exception&) {
      return std::string();  // nobody owns the clipboard yet
    }
  });
  while (cteni.wait_for(0ms) != std::future_status::ready) test::zpracujPo(10ms);
  return cteni.get();
}

class AppSdileni : public test::ShellTest {
 protected:
  test::FakeService sluzba;
  test::SluzbaKusu kusy{sluzba};
};

TEST_F(AppSdileni, VideoMaPoStopceOdkazVeSchrance) {
  domov.nastavServer(sluzba.adresa());
  ASSERT_TRUE(ulozTokenTyrky("tok"));
  Jadro::Zavislosti z;
  z.argumenty = {"ZRMTyrka"};
  z.ukonciSmycku = [](int) {};
  Jadro jadro(std::move(z));
  App app(jadro);
  ASSERT_EQ(jadro.spust(app), Jadro::Spusteni::bezi);

  jadro.nahravani().prepni(RezimNahravani::video, 0);
  ASSERT_TRUE(test::zpracujDokud([&] { return jadro.nahravani().nahravac().rezim().has_value() && !jadro.nahravani().rizeni().prepina(); }, 30s));
  const auto video = jadro.nahravani().nahravac().slozka();
  ASSERT_TRUE(video);
  EXPECT_TRUE(fs::exists(KusyVidea::souborZnacky(*video)));  // the live upload marked it
  test::zpracujPo(20s);

  jadro.nahravani().prepni(RezimNahravani::video, 0);
  ASSERT_TRUE(test::zpracujDokud([&] { return !jadro.nahravani().nahravac().rezim() && !jadro.nahravani().rizeni().prepina(); }, 60s));
  const auto stopka = std::chrono::steady_clock::now();
  const std::string odkaz = "https://tyrka.example/v/" + KusyVidea::idVidea(*video);
  std::string veSchrance;
  // The link usually lands well under 2 s after the stop (printed below); the margin is for a loaded machine.
  while (std::chrono::steady_clock::now() - stopka < 15s && veSchrance != odkaz) veSchrance = schrankaX11();
  std::printf("odkaz ve schránce %.2f s po stopce\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - stopka).count());

  EXPECT_EQ(veSchrance, odkaz);
  EXPECT_EQ(obsah(Sdileni::souborOdkazu(*video)), odkaz);
  EXPECT_FALSE(fs::exists(KusyVidea::souborZnacky(*video)));
  EXPECT_EQ(kusy.soubor("/api/video", KusyVidea::idVidea(*video)), obsah(*video));
  EXPECT_EQ(sluzba.posledni("/api/video/" + KusyVidea::idVidea(*video) + "/hotovo")->parametr("nazev"), "Video");
  EXPECT_TRUE(test::zpracujDokud([&] { return jadro.nahravani().panelZprav().text() == "Odkaz na video je ve schránce, vlož ho Ctrl+V"; }, 15s))
      << jadro.nahravani().panelZprav().text();
  for (const auto& r : logy()) EXPECT_EQ(r.find("tyrka.example"), std::string::npos) << r;
}

}  // namespace
}  // namespace tyrka
