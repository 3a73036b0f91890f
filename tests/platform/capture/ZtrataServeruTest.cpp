// The X server going away in the middle of a capture: Xlib's default is to end the whole process from
// the capture thread. The source must instead report it through its error callback and stop.

#include "platform/capture/X11Obrazovka.h"
#include "platform/capture/X11Okno.h"
#include "platform/capture/X11Spojeni.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A private Xvfb of our own (not the shared test display), so the test may kill it.
class VlastniXvfb {
 public:
  VlastniXvfb() {
    int trubka[2];
    if (::pipe2(trubka, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t akce;
    posix_spawn_file_actions_init(&akce);
    posix_spawn_file_actions_adddup2(&akce, trubka[1], 3);
    const std::vector<std::string> arg = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                          "320x240x24"};
    std::vector<char*> argv;
    for (const auto& a : arg) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &akce, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&akce);
    ::close(trubka[1]);
    std::string cislo;
    char c;
    while (pid_ > 0 && ::read(trubka[0], &c, 1) == 1 && c != '\n') cislo += c;
    ::close(trubka[0]);
    if (!cislo.empty()) displej_ = ":" + cislo;
  }
  ~VlastniXvfb() { zabij(); }
  const std::string& displej() const { return displej_; }
  void zabij() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string displej_;
};

}  // namespace

TEST(ZtrataServeru, ScreenCaptureReportsALostServerAndTheProcessGoesOn) {
  VlastniXvfb x;
  ASSERT_FALSE(x.displej().empty()) << "Xvfb did not start";
  tyrka::capture::NastaveniSnimani n;
  n.displej = x.displej();
  n.jenZmeny = false;
  auto snimek = std::make_shared<std::promise<void>>();
  auto chyba = std::make_shared<std::promise<std::string>>();
  std::atomic<bool> prvni{true};
  tyrka::capture::X11Obrazovka o(
      {0, 0, 320, 240}, n,
      [snimek, &prvni](const tyrka::media::SnimekVidea&) {
        if (prvni.exchange(false)) snimek->set_value();
      },
      [chyba](const std::string& duvod) { chyba->set_value(duvod); });
  o.spust();
  snimek->get_future().wait();
  x.zabij();
  const std::string duvod = chyba->get_future().get();  // the process would have ended before this
  EXPECT_NE(duvod.find("X11"), std::string::npos) << duvod;
  o.zastav();
}

TEST(ZtrataServeru, ConnectionIsMarkedLostInsteadOfEndingTheProcess) {
  VlastniXvfb x;
  ASSERT_FALSE(x.displej().empty()) << "Xvfb did not start";
  tyrka::capture::X11Spojeni s(x.displej());
  EXPECT_FALSE(s.ztraceno());
  EXPECT_NO_THROW(s.overSpojeni());
  x.zabij();
  (void)s.zachyt([] {});  // the round trip meets the closed socket
  EXPECT_TRUE(s.ztraceno());
  EXPECT_THROW(s.overSpojeni(), std::runtime_error);
}
