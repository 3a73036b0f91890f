#include "platform/sys/Proces.h"
#include "support/Cekani.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using tyrka::sys::ChybaSpusteni;
using tyrka::sys::najdiProgram;
using tyrka::sys::Prikaz;
using tyrka::sys::spust;

namespace {

Prikaz prikaz(std::vector<std::string> argumenty) {
  Prikaz p;
  p.argumenty = std::move(argumenty);
  return p;
}

std::string vzorek(std::size_t velikost) {
  std::string s;
  s.reserve(velikost);
  for (std::size_t i = 0; s.size() < velikost; ++i) s += "radek " + std::to_string(i) + "\n";
  s.resize(velikost);
  return s;
}

class DocasnaSlozka {
 public:
  DocasnaSlozka() {
    std::string vzor = (std::filesystem::temp_directory_path() / "proces-test-XXXXXX").string();
    if (!::mkdtemp(vzor.data())) throw std::runtime_error("mkdtemp");
    cesta_ = vzor;
  }
  ~DocasnaSlozka() { std::filesystem::remove_all(cesta_); }
  const std::filesystem::path& cesta() const { return cesta_; }

 private:
  std::filesystem::path cesta_;
};

}  // namespace

// Input, output and error all carry megabytes at once: a runner that writes all input before
// reading, or reads one stream to its end before the other, deadlocks here.
TEST(Proces, MegabytesOnStdinStdoutAndStderrAtOnceDoNotDeadlock) {
  const std::string data = vzorek(3 * 1024 * 1024 + 17);
  Prikaz p = prikaz({"tee", "/dev/stderr"});
  p.vstup = data;
  p.limit = 60s;
  const auto v = spust(p);
  EXPECT_FALSE(v.vyprselo);
  EXPECT_EQ(v.kod, 0);
  EXPECT_EQ(v.signal, 0);
  EXPECT_TRUE(v.uspech());
  EXPECT_EQ(v.vystup.size(), data.size());
  EXPECT_TRUE(v.vystup == data);
  EXPECT_TRUE(v.chyby == data);
}

TEST(Proces, LargeFileThroughCatAndStdinTextComesBack) {
  DocasnaSlozka slozka;
  const std::string data = vzorek(2'000'000);
  const auto soubor = slozka.cesta() / "velky.txt";
  std::ofstream(soubor, std::ios::binary) << data;
  auto v = spust(prikaz({"/bin/cat", soubor.string()}));
  EXPECT_TRUE(v.vystup == data);
  EXPECT_TRUE(v.chyby.empty());

  Prikaz p = prikaz({"cat"});
  p.vstup = "Dobrý den\nžluťoučký kůň";
  v = spust(p);
  EXPECT_EQ(v.vystup, "Dobrý den\nžluťoučký kůň");

  // Without input text the child reads an empty /dev/null instead of waiting on our terminal.
  v = spust(prikaz({"cat"}));
  EXPECT_EQ(v.kod, 0);
  EXPECT_EQ(v.vystup, "");
}

struct KonecCase {
  std::vector<std::string> argumenty;
  int kod;
  int signal;
  std::string chyby;
};

class ProcesKonec : public testing::TestWithParam<KonecCase> {};

TEST_P(ProcesKonec, ReportsExitCodeOrSignal) {
  const auto& c = GetParam();
  const auto v = spust(prikaz(c.argumenty));
  EXPECT_EQ(v.kod, c.kod);
  EXPECT_EQ(v.signal, c.signal);
  EXPECT_EQ(v.chyby, c.chyby);
  EXPECT_EQ(v.uspech(), c.kod == 0 && c.signal == 0);
  EXPECT_FALSE(v.vyprselo);
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, ProcesKonec,
    testing::Values(KonecCase{{"true"}, 0, 0, ""}, KonecCase{{"false"}, 1, 0, ""},
                    KonecCase{{"/bin/sh", "-c", "echo chyba >&2; exit 7"}, 7, 0, "chyba\n"},
                    KonecCase{{"/bin/sh", "-c", "kill -USR1 $$"}, -1, SIGUSR1, ""},
                    // The child starts with default signal handling and an empty mask even though
                    // we block SIGPIPE while feeding it.
                    KonecCase{{"/bin/sh", "-c", "kill -PIPE $$; exit 3"}, -1, SIGPIPE, ""}),
    [](const auto& info) { return "pripad" + std::to_string(info.index); });

// The time-out ends the whole process group: the shell and both of its sleeps.
TEST(Proces, TimeOutEndsTheChildAndItsWholeGroup) {
  // Orphaned grandchildren are reparented to us, so we can see how they ended and make sure
  // none lingers as a zombie that would still count as a group member.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // The sleeps do not hold our pipes, so nothing but the group signal can end them early.
  Prikaz p = prikaz({"/bin/sh", "-c", "echo $$; sleep 100 >/dev/null 2>&1 & sleep 100 >/dev/null 2>&1 & wait"});
  p.limit = 300ms;
  p.milost = 5s;
  const auto v = spust(p);
  EXPECT_TRUE(v.vyprselo);
  EXPECT_FALSE(v.zruseno);
  EXPECT_EQ(v.signal, SIGTERM);
  EXPECT_EQ(v.kod, -1);
  EXPECT_FALSE(v.uspech());
  EXPECT_GE(v.trvani, 300ms);
  EXPECT_LT(v.trvani, 5s);  // SIGTERM did it; no wait for the grace period or the sleeps

  // Had only the shell been signalled, the orphaned sleeps would keep the group alive for 100 s.
  const pid_t skupina = std::stoi(v.vystup);
  EXPECT_TRUE(tyrka::test::pockejNa([&] {
    while (::waitpid(-skupina, nullptr, WNOHANG) > 0) {
    }
    return ::kill(-skupina, 0) != 0 && errno == ESRCH;
  }));
  ::kill(-skupina, SIGKILL);  // leave nothing behind should the check have failed
  while (::waitpid(-skupina, nullptr, WNOHANG) > 0) {
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The child itself is done, but something it left in its group still holds our pipes open.
TEST(Proces, TimeOutAlsoEndsWhatTheChildLeftHoldingTheOutput) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  Prikaz p = prikaz({"/bin/sh", "-c", "echo $$; sleep 100 & exit 0"});
  p.limit = 300ms;
  const auto v = spust(p);
  EXPECT_TRUE(v.vyprselo);
  EXPECT_EQ(v.kod, 0);  // the shell itself exited normally before the limit
  EXPECT_EQ(v.signal, 0);
  const pid_t skupina = std::stoi(v.vystup);
  EXPECT_TRUE(tyrka::test::pockejNa([&] {
    while (::waitpid(-skupina, nullptr, WNOHANG) > 0) {
    }
    return ::kill(-skupina, 0) != 0 && errno == ESRCH;
  }));
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The child is done, but something it started in a session of its own (out of reach of the group
// kill) still holds the output open: with dobehVystupu the call ends anyway, keeping what the child
// wrote, instead of waiting for the time limit.
TEST(Proces, OutputHeldByADetachedGrandchildIsDroppedAfterTheChildEnded) {
  Prikaz p = prikaz({"/bin/sh", "-c", "echo hotovo; setsid sleep 60 & echo $!; exit 0"});
  p.limit = 50s;
  p.dobehVystupu = 200ms;
  const auto v = spust(p);
  EXPECT_FALSE(v.vyprselo);
  EXPECT_EQ(v.kod, 0);
  std::istringstream radky(v.vystup);
  std::string prvni, pid;
  std::getline(radky, prvni);
  std::getline(radky, pid);
  EXPECT_EQ(prvni, "hotovo");
  if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
}

TEST(Proces, ChildIgnoringSigtermGetsSigkillAfterTheGracePeriod) {
  Prikaz p = prikaz({"/bin/sh", "-c", "trap '' TERM; exec sleep 100"});
  p.limit = 100ms;
  p.milost = 200ms;
  const auto v = spust(p);
  EXPECT_TRUE(v.vyprselo);
  EXPECT_EQ(v.signal, SIGKILL);
  EXPECT_GE(v.trvani, 300ms);
}

TEST(Proces, StopTokenCancelsTheChild) {
  std::stop_source zastav;
  std::thread t([&] {
    std::this_thread::sleep_for(100ms);  // the stop comes while the child runs
    zastav.request_stop();
  });
  const auto v = spust(prikaz({"sleep", "100"}), zastav.get_token());
  t.join();
  EXPECT_TRUE(v.zruseno);
  EXPECT_FALSE(v.vyprselo);
  EXPECT_EQ(v.signal, SIGTERM);
  EXPECT_LT(v.trvani, 10s);
}

// A child that exits without reading its input must not take us down with SIGPIPE, and our
// own signal state is left as it was.
TEST(Proces, ChildNotReadingBigInputDoesNotKillUs) {
  struct sigaction predtim {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &predtim), 0);
  ASSERT_EQ(predtim.sa_handler, SIG_DFL);
  const std::string data(8 * 1024 * 1024, 'x');
  for (const auto& argumenty : std::vector<std::vector<std::string>>{{"true"}, {"head", "-c", "10"}}) {
    Prikaz p = prikaz(argumenty);
    p.vstup = data;
    const auto v = spust(p);
    EXPECT_EQ(v.kod, 0) << argumenty[0];
    EXPECT_EQ(v.signal, 0) << argumenty[0];
  }
  struct sigaction potom {};
  ::sigaction(SIGPIPE, nullptr, &potom);
  EXPECT_EQ(potom.sa_handler, SIG_DFL);
  sigset_t maska, cekajici;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &maska);
  EXPECT_EQ(sigismember(&maska, SIGPIPE), 0);
  ::sigpending(&cekajici);
  EXPECT_EQ(sigismember(&cekajici, SIGPIPE), 0);
}

struct ChybaCase {
  std::string popis;
  std::string program;
  std::string slozka;  // working folder; empty = ours
  int kod;
  std::string vZprave;
};

class ProcesChyba : public testing::TestWithParam<ChybaCase> {};

TEST_P(ProcesChyba, FailureToStartNamesTheProgramAndTheReason) {
  DocasnaSlozka tmp;
  const auto& c = GetParam();
  const auto neSpustitelny = tmp.cesta() / "neni-spustitelny";
  std::ofstream(neSpustitelny) << "#!/bin/sh\n";
  ::chmod(neSpustitelny.c_str(), 0644);
  std::string program = c.program == "@nespustitelny" ? neSpustitelny.string() : c.program;
  Prikaz p = prikaz({program, "x"});
  if (!c.slozka.empty()) p.slozka = c.slozka;
  try {
    spust(p);
    FAIL() << "no exception for " << c.popis;
  } catch (const ChybaSpusteni& e) {
    EXPECT_EQ(e.kod(), c.kod);
    const std::string zprava = e.what();
    EXPECT_NE(zprava.find("\"" + program + "\""), std::string::npos) << zprava;
    EXPECT_NE(zprava.find(std::strerror(c.kod)), std::string::npos) << zprava;
    EXPECT_NE(zprava.find(c.vZprave), std::string::npos) << zprava;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, ProcesChyba,
    testing::Values(ChybaCase{"bare name", "neexistujici-program-tyrka", "", ENOENT, ""},
                    ChybaCase{"path", "/neexistuje/program", "", ENOENT, ""},
                    ChybaCase{"not executable", "@nespustitelny", "", EACCES, ""},
                    ChybaCase{"missing folder", "pwd", "/neexistuje/slozka", ENOENT, "/neexistuje/slozka"}),
    [](const auto& info) {
      std::string s = info.param.popis;
      for (auto& ch : s)
        if (ch == ' ') ch = '_';
      return s;
    });

TEST(Proces, EmptyArgumentListIsAnError) { EXPECT_THROW(spust(Prikaz{}), ChybaSpusteni); }

TEST(Proces, EnvironmentIsReplacedOrExtended) {
  Prikaz p = prikaz({"/usr/bin/env"});
  p.prostredi = std::map<std::string, std::string>{{"JEN_TOTO", "1"}};
  EXPECT_EQ(spust(p).vystup, "JEN_TOTO=1\n");

  p.pridatProstredi = {{"JEN_TOTO", "2"}, {"A_TOTO", "ž"}};
  const auto vystup = spust(p).vystup;
  EXPECT_TRUE(vystup == "JEN_TOTO=2\nA_TOTO=ž\n" || vystup == "A_TOTO=ž\nJEN_TOTO=2\n") << vystup;

  Prikaz q = prikaz({"/usr/bin/env"});
  q.pridatProstredi = {{"TYRKA_PRIDANO", "ano"}, {"HOME", "/jinde"}};
  std::multimap<std::string, std::string> promenne;
  std::istringstream in(spust(q).vystup);
  for (std::string radek; std::getline(in, radek);) {
    const auto rovnase = radek.find('=');
    promenne.emplace(radek.substr(0, rovnase), radek.substr(rovnase + 1));
  }
  EXPECT_EQ(promenne.count("TYRKA_PRIDANO"), 1u);
  ASSERT_EQ(promenne.count("HOME"), 1u);  // replaced, not added twice
  EXPECT_EQ(promenne.find("HOME")->second, "/jinde");
  if (const char* path = std::getenv("PATH")) {
    ASSERT_EQ(promenne.count("PATH"), 1u);
    EXPECT_EQ(promenne.find("PATH")->second, path);
  }
}

TEST(Proces, RunsInTheGivenFolder) {
  DocasnaSlozka slozka;
  Prikaz p = prikaz({"pwd", "-P"});
  p.slozka = slozka.cesta();
  EXPECT_EQ(spust(p).vystup, std::filesystem::canonical(slozka.cesta()).string() + "\n");
}

TEST(Proces, LineCallbackSeesEveryStdoutLine) {
  std::vector<std::string> radky;
  Prikaz p = prikaz({"printf", "prvni\n\ntreti\nbez konce"});
  p.naRadek = [&](std::string_view r) { radky.emplace_back(r); };
  auto v = spust(p);
  EXPECT_EQ(radky, (std::vector<std::string>{"prvni", "", "treti", "bez konce"}));
  EXPECT_EQ(v.vystup, "prvni\n\ntreti\nbez konce");

  // Many lines arriving in arbitrary chunks are split correctly; the output need not be kept.
  radky.clear();
  p = prikaz({"seq", "1", "100000"});
  p.naRadek = [&](std::string_view r) { radky.emplace_back(r); };
  p.uchovatVystup = false;
  v = spust(p);
  EXPECT_TRUE(v.vystup.empty());
  ASSERT_EQ(radky.size(), 100000u);
  EXPECT_EQ(radky.front(), "1");
  EXPECT_EQ(radky[54320], "54321");
  EXPECT_EQ(radky.back(), "100000");
}

TEST(Proces, ExceptionFromLineCallbackEndsTheChild) {
  Prikaz p = prikaz({"/bin/sh", "-c", "echo $$; exec sleep 100"});
  pid_t pid = 0;
  p.naRadek = [&](std::string_view r) {
    pid = std::stoi(std::string(r));
    throw std::runtime_error("stop");
  };
  EXPECT_THROW(spust(p), std::runtime_error);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped, not left running or as a zombie
  EXPECT_EQ(errno, ESRCH);
}

// Only the standard three descriptors reach the child, even ones we opened without O_CLOEXEC.
TEST(Proces, ChildInheritsOnlyTheStandardDescriptors) {
  const int uniklej = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(uniklej, 0);
  const auto v = spust(prikaz({"ls", "/proc/self/fd"}));
  ::close(uniklej);
  std::set<std::string> fds;
  std::istringstream in(v.vystup);
  for (std::string s; in >> s;) fds.insert(s);
  // ls itself holds one more, the lowest free number, for reading the folder.
  fds.erase("0");
  fds.erase("1");
  fds.erase("2");
  fds.erase("3");
  EXPECT_TRUE(fds.empty()) << v.vystup;
}

TEST(Proces, NajdiProgramLooksUpPath) {
  const auto sh = najdiProgram("sh");
  ASSERT_TRUE(sh.has_value());
  EXPECT_TRUE(sh->is_absolute());
  EXPECT_EQ(sh->filename(), "sh");
  EXPECT_EQ(najdiProgram("/bin/sh"), std::filesystem::path("/bin/sh"));
  EXPECT_FALSE(najdiProgram("neexistujici-program-tyrka").has_value());
  EXPECT_FALSE(najdiProgram("/etc/passwd").has_value());  // not executable
  EXPECT_FALSE(najdiProgram("/usr/bin").has_value());     // a folder
  EXPECT_FALSE(najdiProgram("").has_value());
}

TEST(Proces, StandardErrorIntoAFile) {
  DocasnaSlozka slozka;
  Prikaz p = prikaz({"/bin/sh", "-c", "echo ven; echo chyba >&2; exit 3"});
  p.chybyDo = slozka.cesta() / "chyby.log";
  const auto v = spust(p);
  EXPECT_EQ(v.kod, 3);
  EXPECT_EQ(v.vystup, "ven\n");
  EXPECT_TRUE(v.chyby.empty());
  std::ifstream f(*p.chybyDo);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), "chyba\n");

  p.chybyDo = slozka.cesta() / "neni" / "chyby.log";
  EXPECT_THROW(spust(p), ChybaSpusteni);
}

TEST(Proces, LowerPriorityForTheChild) {
  errno = 0;
  const int nase = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  Prikaz p = prikaz({"/bin/sh", "-c", "sleep 0.2; nice"});
  p.snizeniPriority = 10;
  const auto v = spust(p);
  ASSERT_TRUE(v.uspech()) << v.chyby;
  EXPECT_EQ(std::stoi(v.vystup), std::min(nase + 10, 19));
  EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nase) << "our own priority stays";
}

TEST(Proces, WatchQuestionEndsTheChild) {
  int dotazu = 0;
  Prikaz p = prikaz({"sleep", "100"});
  p.intervalHlidani = 20ms;
  p.smiPokracovat = [&] { return ++dotazu < 3; };
  const auto v = spust(p);
  EXPECT_EQ(dotazu, 3);
  EXPECT_TRUE(v.zruseno);
  EXPECT_EQ(v.signal, SIGTERM);

  dotazu = 0;
  p.argumenty = {"/bin/sh", "-c", "exit 0"};
  p.smiPokracovat = [&] { return ++dotazu, true; };
  EXPECT_TRUE(spust(p).uspech());
}
