// The shim against the real sherpa-onnx library of the pinned npm package, as the build put it into
// the bundle: it loads, refuses a folder without a model with our text, and reads exactly our structure.

#include "platform/speech/SherpaC.h"
#include "platform/speech/SherpaShim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace tyrka::sherpa;

fs::path docasna(const char* nazev) {
  fs::path p = fs::temp_directory_path() / (std::string(nazev) + "-" + std::to_string(getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

TEST(SherpaKnihovna, NactePresShimAOdmitneSlozkuBezModelu) {
  ASSERT_TRUE(fs::exists(fs::path(TYRKA_SHERPA_V_APPCE) / kSouborKnihovny))
      << "the bundle lacks the run-time speech library: run scripts/setup and build again";
  Shim shim;
  ASSERT_EQ(shim.nactiKnihovnu(TYRKA_SHERPA_V_APPCE), 0) << shim.chyba();
  EXPECT_EQ(shim.nactiKnihovnu(TYRKA_SHERPA_V_APPCE), 0);

  const fs::path prazdna = docasna("sherpa-bez-modelu");
  EXPECT_EQ(shim.vytvor(prazdna.c_str(), 1), nullptr);
  EXPECT_EQ(std::string(shim.chyba()), "rozpoznávač se nevytvořil (model " + prazdna.string() + ")");
  fs::remove_all(prazdna);
}

// The configuration as the shim fills it, with the last fields given values the library prints, is put
// at the very end of a readable page followed by an unreadable one: should the library read past our
// structure it crashes, should our fields sit elsewhere than it reads them the printed values differ.
// Runs in a child process, whose standard error (the library's debug print) goes into a file.
TEST(SherpaKnihovna, RozlozeniStrukturySedi) {
  const fs::path slozka = docasna("sherpa-rozlozeni");
  const fs::path vypis = slozka / "stderr.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = open(vypis.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    void* h = dlopen((std::string(TYRKA_SHERPA_V_APPCE) + "/" + kSouborKnihovny).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) _exit(10);
    auto vytvor = reinterpret_cast<c::FVytvor>(dlsym(h, kVstupniBody[0]));
    if (!vytvor) _exit(11);
    const long stranka = sysconf(_SC_PAGESIZE);
    auto* pamet = static_cast<char*>(mmap(nullptr, 2 * stranka, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (pamet == MAP_FAILED || mprotect(pamet + stranka, stranka, PROT_NONE) != 0) _exit(12);
    auto konf = sestavKonfiguraci((slozka / "model").string(), 3);
    c::SherpaOnnxOfflineRecognizerConfig& k = *konf->konfigurace;
    k.model_config.debug = 1;
    k.max_active_paths = 7;
    k.hotwords_score = 1.5f;
    k.blank_penalty = 0.25f;
    k.hr.lexicon = "posledni-lexikon";
    k.hr.rule_fsts = "posledni-pravidla";
    char* misto = pamet + stranka - sizeof(c::SherpaOnnxOfflineRecognizerConfig);
    std::memcpy(misto, &k, sizeof k);
    vytvor(reinterpret_cast<const c::SherpaOnnxOfflineRecognizerConfig*>(misto));
    fsync(2);
    _exit(0);
  }
  int stav = 0;
  ASSERT_EQ(waitpid(pid, &stav, 0), pid);
  std::ifstream f(vypis);
  std::stringstream s;
  s << f.rdbuf();
  const std::string text = s.str();
  ASSERT_TRUE(WIFEXITED(stav)) << "the library read past our structure (signal " << WTERMSIG(stav) << ")\n" << text;
  ASSERT_EQ(WEXITSTATUS(stav), 0) << text;
  const std::string m = (slozka / "model").string();
  for (const std::string& ocekavane :
       {std::string("sampling_rate=16000, feature_dim=80"), "encoder_filename=\"" + m + "/encoder.onnx\"",
        "decoder_filename=\"" + m + "/decoder.onnx\"", "joiner_filename=\"" + m + "/joiner.onnx\"",
        "tokens=\"" + m + "/tokens.txt\"", std::string("num_threads=3"), std::string("debug=True"),
        std::string("provider=\"cpu\""), std::string("model_type=\"nemo_transducer\""),
        std::string("decoding_method=\"greedy_search\""), std::string("max_active_paths=7"),
        std::string("hotwords_file=\"\""), std::string("hotwords_score=1.5"), std::string("blank_penalty=0.25"),
        std::string("rule_fsts=\"\""),
        std::string("hr=HomophoneReplacerConfig(lexicon=\"posledni-lexikon\", rule_fsts=\"posledni-pravidla\")")}) {
    EXPECT_NE(text.find(ocekavane), std::string::npos) << ocekavane << "\n" << text;
  }
  fs::remove_all(slozka);
}

}  // namespace
