/*
 * Drives the page opener with a small shell script in the role of the helper program, or with a
 * path that does not exist. Each test passes a `hotovo` callback that fulfils a promise and then
 * blocks on its future, so the outcome is checked only once the callback has run. The script loops
 * until the file `pustit` appears and then writes its first argument to `otevreno`, which puts the
 * moment the helper ends in the test's hands.
 */
#include "platform/sys/Prohlizec.h"

#include "platform/sys/DocasnaSlozka.h"
#include "platform/sys/Proces.h"
#include "platform/sys/Vlakna.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// A stand-in for xdg-open that waits until the test lets it go (or is ended).
struct FalesnyProhlizec {
  fs::path slozka = tyrka::sys::novaDocasnaSlozka("prohlizec-");
  fs::path program = slozka / "otevri";
  fs::path pustit = slozka / "pustit";
  FalesnyProhlizec() {
    std::ofstream(program) << "#!/bin/sh\nwhile [ ! -e '" << pustit.string() << "' ]; do sleep 0.05; done\n"
                           << "echo \"$1\" > '" << (slozka / "otevreno").string() << "'\n";
    // A file made by ofstream has no execute bit, and the script is started by its own path.
    fs::permissions(program, fs::perms::owner_all);
  }
  ~FalesnyProhlizec() { fs::remove_all(slozka); }
};
}  // namespace

// The caller gets back while the helper is still running; the helper gets the address as one argument.
TEST(Prohlizec, ReturnsBeforeTheHelperEndsAndPassesTheAddressAsIs) {
  FalesnyProhlizec f;
  // Declared after `f`, so it is destroyed first and the script's folder is still there while the
  // jobs are joined.
  tyrka::sys::Vlakna ulohy("test");
  // Held by shared_ptr so that the callback stays copyable; a promise captured by value could only
  // be moved.
  auto konec = std::make_shared<std::promise<tyrka::sys::VysledekProcesu>>();
  tyrka::sys::OtevreniStranky n;
  n.program = f.program.string();
  n.hotovo = [konec](const tyrka::sys::VysledekProcesu& v) { konec->set_value(v); };
  // A shell would act on `&` and `$(...)`, so the line read back would differ if the address ever
  // passed through a command line.
  const std::string adresa = "https://x.example.cz/hovory?a=1&b=$(rm -rf ~)";
  tyrka::sys::otevriVProhlizeci(adresa, ulohy, n);  // would never return here if it waited for the helper
  std::ofstream(f.pustit) << "";
  const auto v = konec->get_future().get();
  EXPECT_TRUE(v.uspech());
  std::ifstream in(f.slozka / "otevreno");
  std::string radek;
  std::getline(in, radek);
  EXPECT_EQ(radek, adresa);
}

TEST(Prohlizec, HungHelperIsEndedAfterItsTimeLimit) {
  FalesnyProhlizec f;  // never let go
  tyrka::sys::Vlakna ulohy("test");
  auto konec = std::make_shared<std::promise<tyrka::sys::VysledekProcesu>>();
  tyrka::sys::OtevreniStranky n;
  n.program = f.program.string();
  // `pustit` is never created here, so the script would loop forever and only the limit can bring
  // the callback.
  n.limit = 200ms;
  n.hotovo = [konec](const tyrka::sys::VysledekProcesu& v) { konec->set_value(v); };
  tyrka::sys::otevriVProhlizeci("https://x.example.cz/", ulohy, n);
  const auto v = konec->get_future().get();
  EXPECT_TRUE(v.vyprselo);
}

TEST(Prohlizec, MissingHelperIsReportedNotThrown) {
  tyrka::sys::Vlakna ulohy("test");
  auto konec = std::make_shared<std::promise<tyrka::sys::VysledekProcesu>>();
  tyrka::sys::OtevreniStranky n;
  n.program = "/nonexistent/xdg-open";
  n.hotovo = [konec](const tyrka::sys::VysledekProcesu& v) { konec->set_value(v); };
  tyrka::sys::otevriVProhlizeci("https://x.example.cz/", ulohy, n);
  const auto v = konec->get_future().get();
  EXPECT_FALSE(v.uspech());
  EXPECT_FALSE(v.chyby.empty());
}
