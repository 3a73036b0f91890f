#include "support/DocasnyDomov.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using tyrka::test::DocasnyDomov;

namespace {
std::optional<std::string> promenna(const char* nazev) {
  const char* h = std::getenv(nazev);
  return h ? std::optional<std::string>(h) : std::nullopt;
}
}  // namespace

TEST(DocasnyDomov, PointsTheEnvironmentInsideAndRestoresEverything) {
  const char* nazvy[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR", "ZRM_SERVER"};
  ::setenv("ZRM_SERVER", "https://skutecny.example", 1);
  ::unsetenv("XDG_CACHE_HOME");
  std::vector<std::optional<std::string>> pred;
  for (const char* n : nazvy) pred.push_back(promenna(n));
  const std::optional<std::string> runtime = promenna("XDG_RUNTIME_DIR");

  fs::path koren;
  {
    DocasnyDomov domov("http://127.0.0.1:1");
    koren = domov.cesta();
    EXPECT_EQ(promenna("HOME"), koren.string());
    EXPECT_EQ(promenna("XDG_CONFIG_HOME"), (koren / ".config").string());
    EXPECT_EQ(promenna("XDG_DATA_HOME"), (koren / ".local/share").string());
    EXPECT_EQ(promenna("XDG_CACHE_HOME"), (koren / ".cache").string());
    EXPECT_EQ(promenna("TMPDIR"), (koren / "tmp").string());
    EXPECT_EQ(promenna("ZRM_SERVER"), "http://127.0.0.1:1");
    EXPECT_EQ(promenna("XDG_RUNTIME_DIR"), runtime);
    for (const char* n : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"})
      EXPECT_TRUE(fs::is_directory(*promenna(n))) << n;

    domov.nastavPromennou("LANG", "cs_CZ.UTF-8");
    // Something a test left read-only must not keep the folder from going away.
    fs::create_directories(domov / "zamcene/vnitrek");
    std::ofstream(domov / "zamcene/vnitrek/soubor") << "x";
    fs::permissions(domov / "zamcene", fs::perms::owner_read | fs::perms::owner_exec);
  }
  EXPECT_FALSE(fs::exists(koren));
  for (std::size_t i = 0; i < std::size(nazvy); ++i) EXPECT_EQ(promenna(nazvy[i]), pred[i]) << nazvy[i];
  ::unsetenv("ZRM_SERVER");
}

TEST(DocasnyDomov, WithoutAServerTheVariableIsRemovedForTheTest) {
  ::setenv("ZRM_SERVER", "https://skutecny.example", 1);
  {
    DocasnyDomov domov;
    EXPECT_EQ(promenna("ZRM_SERVER"), std::nullopt);
  }
  EXPECT_EQ(promenna("ZRM_SERVER"), "https://skutecny.example");
  ::unsetenv("ZRM_SERVER");
}
