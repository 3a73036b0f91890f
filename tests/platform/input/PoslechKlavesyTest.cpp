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
#include <thread>
#include <vector>

namespace tyrka::input {
namespace {

using namespace std::chrono_literals;

TEST(PoslechKlavesyTest, PropustiJenZvolenouKlavesuAJinouJenKdyzJeDrzena) {
  std::mutex m;
  std::string udalosti;
  std::atomic<bool> zvoleno{true};
  PoslechKlavesy poslech(
      [&]() -> std::optional<Modifikator> {
        if (!zvoleno) return std::nullopt;
        return Modifikator::levyAlt;
      },
      [&](UdalostKlavesy u) {
        std::lock_guard l(m);
        udalosti += u.druh == UdalostKlavesy::Druh::stisk ? 'S' : u.druh == UdalostKlavesy::Druh::pusteni ? 'P' : 'J';
      });
  ASSERT_TRUE(poslech.spust());
  std::this_thread::sleep_for(200ms);  // the selection reaches the server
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
  ASSERT_TRUE(posliStisky({{Klaves::levyAlt, true}, {Klaves::v, true}, {Klaves::v, false}, {Klaves::levyAlt, false}}));
  std::this_thread::sleep_for(500ms);  // the listener has read them (generous)
  zvoleno = true;
  ASSERT_TRUE(posliStisky({{Klaves::levyAlt, true}, {Klaves::levyAlt, false}}));
  EXPECT_TRUE(test::pockejNa([&] { return ted().size() >= 5; }, 5s)) << ted();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ted(), "SJPSP");
}

}  // namespace
}  // namespace tyrka::input
