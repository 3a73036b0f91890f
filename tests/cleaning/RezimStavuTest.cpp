// "--test-cisteni-stav" through the built program: every check passes with the bundle's tool, and the
// setting it switches is stored back as it was — a stored value kept, an absent one left absent.

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/sys/Proces.h"
#include "support/DocasnyDomov.h"

namespace tyrka {
namespace {

namespace fs = std::filesystem;

std::string program() {
  const char* p = std::getenv("TYRKA_EXE");
  return p ? p : TYRKA_TEST_EXE;
}

class RezimStavu : public test::DocasnyDomovFixture {
 protected:
  void SetUp() override { domov.zrusPromennou("ZRM_DEEP_FILTER"); }
  fs::path nastaveni() const { return domov / ".config" / "zrm-tyrka" / "nastaveni.json"; }
  std::string obsah() const {
    std::ifstream f(nastaveni());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  sys::VysledekProcesu spust() {
    sys::Prikaz p;
    p.argumenty = {program(), "--test-cisteni-stav"};
    p.pridatProstredi["DISPLAY"] = "";
    p.pridatProstredi["QT_QPA_PLATFORM"] = "";
    p.limit = std::chrono::seconds(120);
    return sys::spust(p);
  }
};

TEST_F(RezimStavu, VseProjdeANastaveniZustaneJakBylo) {
  for (const std::string pred : {R"({"jine":1})", R"({"cisteniZvuku":false})", R"({"cisteniZvuku":true,"x":"y"})"}) {
    fs::create_directories(nastaveni().parent_path());
    std::ofstream(nastaveni()) << pred;
    const auto v = spust();
    EXPECT_EQ(v.kod, 0) << v.vystup << v.chyby;
    EXPECT_NE(v.vystup.find("VŠE OK"), std::string::npos) << v.vystup;
    EXPECT_EQ(v.vystup.find("CHYBA"), std::string::npos) << v.vystup;
    EXPECT_NE(v.vystup.find("OK    deep-filter bez karantény"), std::string::npos) << "the tool was found: " << v.vystup;
    EXPECT_EQ(nlohmann::json::parse(obsah()), nlohmann::json::parse(pred)) << "settings before: " << pred;
  }
  // The made-up meetings lie in the per-user temporary folder, never straight in the shared one.
  const fs::path vlastni = domov.tmp() / ("zrm-tyrka-" + std::to_string(::getuid()));
  int vlastnich = 0, primo = 0;
  for (const auto& e : fs::directory_iterator(domov.tmp())) primo += e.path().filename().string().starts_with("zrm-test-cisteni-stav-");
  if (fs::is_directory(vlastni))
    for (const auto& e : fs::directory_iterator(vlastni)) vlastnich += e.path().filename().string().starts_with("zrm-test-cisteni-stav-");
  EXPECT_EQ(primo, 0);
  EXPECT_EQ(vlastnich, 3);
}

}  // namespace
}  // namespace tyrka
