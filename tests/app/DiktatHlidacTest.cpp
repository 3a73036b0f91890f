// The dictation's start under the hang watchdog: a microphone that never answers gets the program restarted
// once the 4 s have passed (on a fake clock), unless a recording is running; a start that returns in time
// disarms it.
#include "app/HlidacZaseknuti.h"
#include "platform/sys/Vlakna.h"
#include "speech/Diktovani.h"

#include "support/NastaveniTestPomoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace tyrka {
namespace {

using namespace std::chrono_literals;

class DiktatHlidacTest : public test::ShellTest {};

TEST_F(DiktatHlidacTest, ZaseknutyStartRestartujeJenBezNahravani) {
  struct Pripad {
    const char* popis;
    bool nahrava;
    bool startVisi;
    int restartu;
  };
  for (const Pripad& p : {Pripad{"start hangs", false, true, 1}, Pripad{"start hangs while recording", true, true, 0},
                          Pripad{"start returns", false, false, 0}}) {
    SCOPED_TRACE(p.popis);
    std::mutex m;
    std::condition_variable cv;
    bool pustStart = false;
    auto pust = [&] {
      std::lock_guard l(m);
      pustStart = true;
      cv.notify_all();
    };
    std::atomic<bool> startVolan{false}, startSkoncil{false};
    std::atomic<int> restartu{0};
    std::atomic<double> limit{-1};
    std::promise<void> kontrola;
    sys::Vlakna ulohy("test");
    Diktovani d({
        .spustZaznam =
            [&] {
              startVolan = true;
              if (!p.startVisi) return;
              std::unique_lock l(m);
              cv.wait(l, [&] { return pustStart; });
            },
        .zastavZaznam = [] { return std::vector<float>(); },
        .nahrava = [&] { return p.nahrava; },
        .hlidac =
            [&](bool nahrava, double limit_s) {
              auto h = std::make_shared<HlidacZaseknuti>(
                  nahrava, limit_s, ulohy,
                  HlidacZaseknuti::Akce{
                      // The limit passes once the start is under way, or over when it returns.
                      .spi =
                          [&](std::chrono::duration<double> l, std::stop_token) {
                            limit = l.count();
                            while (!startVolan || (!p.startVisi && !startSkoncil)) std::this_thread::yield();
                          },
                      .spustNovou = [&] { return ++restartu, true; },
                      .ukonci = pust,  // the real one ends the process here
                      .poKontrole = [&] { kontrola.set_value(); },
                  });
              return std::function<void()>([h] { h->hotovo(); });
            },
    });
    std::thread hlavni([&] {
      d.zacniDiktat();
      startSkoncil = true;
    });
    ASSERT_EQ(kontrola.get_future().wait_for(60s), std::future_status::ready);
    pust();
    hlavni.join();
    EXPECT_EQ(limit.load(), 4.0);
    EXPECT_EQ(restartu.load(), p.restartu);
    EXPECT_TRUE(d.diktuje());
  }
}

}  // namespace
}  // namespace tyrka
