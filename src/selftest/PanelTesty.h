#pragma once
// Self-test modes of the floating bar. Each takes the words that follow its option on the command line, prints
// on standard output, writes no report file and returns the process's exit status (the caller ends the
// process).
//
//   "--test-zive-tecka" picture          testZiveTecky         0 after the picture is written, else 1
//   "--test-panel-vlna" [audio file]     samotestPanelVlny     0 when every check passed, else 1
//   "--test-panel-nahled" folder [audio] samotestNahleduPanelu 0 when all 12 pictures were written, else 1
//
// The drawing modes need no screen: without an X display they draw on Qt's off-screen platform.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tyrka::samotest {

int testZiveTecky(const std::vector<std::string>& argumenty);
int samotestPanelVlny(const std::vector<std::string>& argumenty);
int samotestNahleduPanelu(const std::vector<std::string>& argumenty);

// The bar's indicator in simulated time: 10 ms blocks written into a private spectrum's microphone ring, a
// frame every 1/30 s (the first block already ends one) with one smoothing step of six heights.
struct PrehraniPanelu {
  int snimku = 0;
  int pohnulo = 0;            // frames in which a height changed
  float prumernaVyska = 0;
  std::vector<float> rms;     // per frame: the signal's RMS over the last up to 2048 samples
  std::vector<float> vysky;   // per frame: the mean of the six heights
};
PrehraniPanelu prehraj(std::span<const float> vzorky, double rate);

// The first channel of an audio file and its sample rate; nothing when it cannot be read.
struct ZvukSouboru {
  std::vector<float> vzorky;
  double rate = 0;
};
std::optional<ZvukSouboru> nactiZvukPanelu(const std::string& cesta);

}  // namespace tyrka::samotest
