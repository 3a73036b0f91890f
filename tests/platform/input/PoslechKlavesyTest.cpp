// The dictation key's listener on the test display: only the chosen key and, while it is held, the bare
// fact of another key pass; nothing passes while no key is chosen.
#include "platform/input/PoslechKlavesy.h"
#include "platform/input/SyntetickeKlavesy.h"

#include "support/Cekani.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tyrka::input {
namespace {

using namespace std::chrono_literals;

TEST(PoslechKlavesyTest, PropustiJenZvolenouKlavesuAJinouJenKdyzJeDrzena) {
  std::mutex m;
  std::string udalosti;
  std::atomic<bool> zvoleno{true};
  std::atomic<int> dotazu{0};  // the listener asks for the chosen key once for each key event it reads
  PoslechKlavesy poslech(
      [&]() -> std::optional<Modifikator> {
        const bool je = zvoleno;
        ++dotazu;
        if (!je) return std::nullopt;
        return Modifikator::levyAlt;
      },
      [&](UdalostKlavesy u) {
        std::lock_guard l(m);
        udalosti += u.druh == UdalostKlavesy::Druh::stisk ? 'S' : u.druh == UdalostKlavesy::Druh::pusteni ? 'P' : 'J';
      });
  ASSERT_TRUE(poslech.spust());  // the selection has reached the display server when it returns
  auto ted = [&] {
    std::lock_guard l(m);
    return udalosti;
  };
  // Typing without the key: nothing at all.
  ASSERT_TRUE(posliStisky({{Klaves::v, true}, {Klaves::v, false}, {Klaves::levyCtrl, true}, {Klaves::levyCtrl, false}}));
  // The key with a letter typed while it is held: press, another key, release.
  ASSERT_TRUE(posliStisky({{Klaves::levyAlt, true}, {Klaves::v, true}, {Klaves::v, false}, {Klaves::levyAlt, false}}));
  EXPECT_TRUE(test::pockejNa([&] { return ted() == "SJP"; }, 5s)) << ted();
  // No key chosen: the same presses pass nothing.
  zvoleno = false;
  int precteno = dotazu.load();
  ASSERT_TRUE(posliStisky({{Klaves::levyAlt, true}, {Klaves::v, true}, {Klaves::v, false}, {Klaves::levyAlt, false}}));
  EXPECT_TRUE(test::pockejNa([&] { return dotazu.load() >= precteno + 4; }, 10s)) << "the listener read them";
  zvoleno = true;
  precteno = dotazu.load();
  ASSERT_TRUE(posliStisky({{Klaves::levyAlt, true}, {Klaves::levyAlt, false}}));
  EXPECT_TRUE(test::pockejNa([&] { return dotazu.load() >= precteno + 2 && ted().size() >= 5; }, 10s)) << ted();
  EXPECT_EQ(ted(), "SJPSP");
}

}  // namespace
}  // namespace tyrka::input
