#include "base/Sluzba.h"

#include "support/NastaveniTestPomoc.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using namespace tyrka;
using tyrka::test::PocitadloOznameni;
using tyrka::test::ShellTest;
namespace fs = std::filesystem;

class Token : public ShellTest {
 protected:
  static void zapisSoubor(const fs::path& p, const std::string& obsah) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << obsah;
  }
  static std::string precti(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static unsigned prava(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  fs::path vychozi() { return domov / ".config/zrm-tyrka/token"; }
};

TEST_F(Token, UlozeniVytvoriSlozkuASoubor0600BezKonceRadku) {
  PocitadloOznameni prihlaseni("cz.zubrovnik.tyrka.prihlaseni");
  ASSERT_FALSE(fs::exists(domov / ".config/zrm-tyrka"));
  ASSERT_FALSE(tokenTyrky());
  EXPECT_TRUE(ulozTokenTyrky("abc.def"));
  EXPECT_EQ(precti(vychozi()), "abc.def");
  EXPECT_EQ(prava(vychozi()), 0600u);
  EXPECT_EQ(prava(vychozi().parent_path()), 0700u);
  EXPECT_EQ(tokenTyrky(), "abc.def");
  dorucPredchozi();
  EXPECT_EQ(prihlaseni.pocet(), 1);
}

TEST_F(Token, ZapisDoRucneVytvorenehoSouboruNechaPrava0600) {
  zapisSoubor(vychozi(), "stary");
  fs::permissions(vychozi(), fs::perms(0644));
  ASSERT_TRUE(ulozTokenTyrky("novy"));
  EXPECT_EQ(prava(vychozi()), 0600u);
  EXPECT_EQ(tokenTyrky(), "novy");
}

TEST_F(Token, CteniOrizneBileZnakyAPrazdnyNeboNeplatnySouborNeniToken) {
  struct Pripad {
    std::string obsah;
    std::optional<std::string> token;
  };
  const Pripad pripady[] = {
      {"tok\n", "tok"},
      {"  tok \r\n\t  ", "tok"},
      {"\n\n\n", std::nullopt},
      {"", std::nullopt},
      {"a b", "a b"},
      {"\xff\xfe" "tok", std::nullopt},  // not UTF-8
      {"žluťoučký\n", "žluťoučký"},
  };
  for (const auto& p : pripady) {
    zapisSoubor(vychozi(), p.obsah);
    EXPECT_EQ(tokenTyrky(), p.token) << p.obsah;
  }
  fs::remove(vychozi());
  EXPECT_FALSE(tokenTyrky());
}

TEST_F(Token, PrazdnyTextSmazeSouborAOznameniPrijdeKazdeVolaniJednou) {
  PocitadloOznameni prihlaseni("cz.zubrovnik.tyrka.prihlaseni");
  ASSERT_TRUE(ulozTokenTyrky("x"));
  ASSERT_TRUE(ulozTokenTyrky(""));
  EXPECT_FALSE(fs::exists(vychozi()));
  EXPECT_FALSE(tokenTyrky());
  // No file at all: still nothing on disk, and still one notice.
  ASSERT_TRUE(ulozTokenTyrky(""));
  EXPECT_FALSE(fs::exists(vychozi()));
  dorucPredchozi();
  EXPECT_EQ(prihlaseni.pocet(), 3);
}

TEST_F(Token, PromennaProstrediUrciSouborAVychoziZustaneNetknuty) {
  const fs::path jiny = domov.tmp() / "jinde" / "muj-token";
  domov.nastavPromennou("ZRM_TYRKA_TOKEN_SOUBOR", jiny.string());
  zapisSoubor(vychozi(), "vychozi");
  EXPECT_EQ(souborTokenuTyrky(), jiny);
  EXPECT_FALSE(tokenTyrky());
  ASSERT_TRUE(ulozTokenTyrky("z-promenne"));
  EXPECT_EQ(precti(jiny), "z-promenne");
  EXPECT_EQ(prava(jiny), 0600u);
  EXPECT_EQ(tokenTyrky(), "z-promenne");
  ASSERT_TRUE(ulozTokenTyrky(""));
  EXPECT_FALSE(fs::exists(jiny));
  EXPECT_EQ(precti(vychozi()), "vychozi");
}

TEST_F(Token, NezdarenyZapisSeZaloguje_BezTokenu_AOznameniPrijdeStejne) {
  PocitadloOznameni prihlaseni("cz.zubrovnik.tyrka.prihlaseni");
  // A file where the folder should be.
  zapisSoubor(domov.tmp() / "soubor", "");
  domov.nastavPromennou("ZRM_TYRKA_TOKEN_SOUBOR", (domov.tmp() / "soubor" / "token").string());
  EXPECT_FALSE(ulozTokenTyrky("tajny-token-123"));
  dorucPredchozi();
  EXPECT_EQ(prihlaseni.pocet(), 1);
  int zaznamu = 0;
  for (const auto& r : logy()) {
    if (r.rfind("přihlášení: token se nepodařilo uložit", 0) == 0) ++zaznamu;
    EXPECT_EQ(r.find("tajny-token-123"), std::string::npos) << r;
  }
  EXPECT_EQ(zaznamu, 1);
}

// ---- Build number -------------------------------------------------------------------------------------

std::string plist(const std::string& hodnota) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleExecutable</key>
	<string>ZRMTyrka</string>
	<key>Nested</key>
	<dict><key>CFBundleVersion</key><string>999</string></dict>
	<key>CFBundleVersion</key>
	)" + hodnota + R"(
	<key>CFBundleShortVersionString</key>
	<string>1.0</string>
</dict>
</plist>
)";
}

TEST(VerzeTyrky, CteCfBundleVersionJenJakoCeleCislo) {
  struct Pripad {
    std::string hodnota;
    std::int64_t verze;
  };
  const Pripad pripady[] = {
      {"<string>412</string>", 412}, {"<string>+7</string>", 7},    {"<string>-3</string>", -3},
      {"<string>1.2</string>", 0},   {"<string></string>", 0},      {"<string>12a</string>", 0},
      {"<string> 12</string>", 0},   {"<integer>412</integer>", 0}, {"<string>99999999999999999999</string>", 0},
  };
  for (const auto& p : pripady) EXPECT_EQ(verzeZTextuInfoPlist(plist(p.hodnota)), p.verze) << p.hodnota;
  EXPECT_EQ(verzeZTextuInfoPlist("<plist><dict><key>CFBundleName</key><string>x</string></dict></plist>"), 0);
  EXPECT_EQ(verzeZTextuInfoPlist("není xml"), 0);
  EXPECT_EQ(verzeZInfoPlist("/nikde/Info.plist"), 0);
}

TEST(VerzeTyrky, InfoPlistBalikuBuilduMaCisloBuildu) {
  const char* promenna = std::getenv("TYRKA_BUNDLE");
  const std::string balik = promenna ? promenna : TYRKA_TEST_BUNDLE;
  EXPECT_EQ(verzeZInfoPlist(fs::path(balik) / "Contents/Info.plist"),
            std::stoll(TYRKA_TEST_BUILD_NUMBER));
}

// ---- Service address and requests ----------------------------------------------------------------------

class Server : public ShellTest {};

TEST_F(Server, ZrmServerJenHttpsNeboLoopback) {
  struct Pripad {
    const char* hodnota;
    std::string ocekavana;
    bool zalogovano;
  };
  const std::string vychozi(vychoziServerTyrky());
  const Pripad pripady[] = {
      {"https://jiny.example.cz", "https://jiny.example.cz", false},
      {"https://jiny.example.cz/", "https://jiny.example.cz", false},
      {"http://127.0.0.1:8123", "http://127.0.0.1:8123", false},
      {"http://localhost:9", "http://localhost:9", false},
      {"http://utocnik.example.cz", vychozi, true},
      {"ftp://x.cz", vychozi, true},
      {"https//chyba", vychozi, true},
      {"", vychozi, false},
  };
  for (const auto& p : pripady) {
    const auto pred = logy().size();
    domov.nastavServer(p.hodnota);
    EXPECT_EQ(serverTyrky(), p.ocekavana) << p.hodnota;
    EXPECT_EQ(serverTyrky(), p.ocekavana) << p.hodnota;  // judged once per value
    EXPECT_EQ(logy().size() - pred, p.zalogovano ? 1u : 0u) << p.hodnota;
  }
  domov.zrusPromennou("ZRM_SERVER");
  EXPECT_EQ(serverTyrky(), vychozi);
}

TEST(PozadavekTyrky, GetSJedinouHlavickouKlienta) {
  const auto p = pozadavekTyrky("https://x.cz/api/ja", 60);
  EXPECT_EQ(p.metoda, net::Metoda::get);
  EXPECT_EQ(p.url, "https://x.cz/api/ja");
  EXPECT_DOUBLE_EQ(p.casovyLimit_s, 60.0);
  ASSERT_EQ(p.hlavicky.size(), 1u);
  EXPECT_EQ(p.hlavicky[0].nazev, "X-Uxo-Klient");
  EXPECT_EQ(p.hlavicky[0].hodnota, "mac/" + std::to_string(verzeTyrky()));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(p.telo));
  EXPECT_EQ(klientTyrky(), "mac/" + std::to_string(verzeTyrky()));
}

}  // namespace
