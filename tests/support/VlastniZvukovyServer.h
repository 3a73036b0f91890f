#pragma once
// A private PulseAudio for a test that changes what the shared test server must keep (its default devices, its
// very existence: a test may stop it under a running recording), in a folder of the test. Its configuration is
// the native protocol on its own socket plus `radky` (modules, defaults). A program that uses one points
// PULSE_SERVER at soket() before it makes any connection.

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tyrka::test {

class VlastniServer final {
 public:
  VlastniServer(const std::filesystem::path& slozka, const std::vector<std::string>& radky);
  ~VlastniServer();
  VlastniServer(const VlastniServer&) = delete;
  VlastniServer& operator=(const VlastniServer&) = delete;

  std::string soket() const { return (slozka_ / "run" / "native").string(); }
  // "--server=unix:…" for the server's command-line tools.
  std::string prepinac() const { return "--server=unix:" + soket(); }

  // Starts it and waits until it answers (at most 10 s); false when it did not come up.
  bool spust();
  // Ends it (the process is stopped); nothing when it does not run.
  void zastav();
  // Kills it with SIGKILL, as a crash would: its clients learn only that the connection broke. spust() starts
  // it again on the same socket with the same devices. Nothing when it does not run.
  void zabij();

 private:
  std::filesystem::path slozka_;
  std::jthread beh_;
};

}  // namespace tyrka::test
