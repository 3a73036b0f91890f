#pragma once
// Reads an uncompressed audio file (WAV, CAF, …: what libsndfile opens) as float frames from any position,
// without decoding what lies before it: the cleaning cuts long tracks into chunks read in parallel.
//
//   media::CteckaPcm c("mic-pred.caf");
//   c.posun(5'664'000);
//   std::vector<float> v(122'400);
//   v.resize(c.ctiMono(v.data(), v.size()));   // fewer at the end of the file
//
// Errors throw ChybaMedia with the file's path and libsndfile's own text. Owner thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tyrka::media {

class CteckaPcm final {
 public:
  // Opens the file. Throws ChybaMedia when it cannot be opened or is not a format libsndfile reads.
  explicit CteckaPcm(const std::filesystem::path& soubor);
  ~CteckaPcm();
  CteckaPcm(const CteckaPcm&) = delete;
  CteckaPcm& operator=(const CteckaPcm&) = delete;

  int64_t snimku() const;    // frames in the file
  int frekvence_hz() const;
  int kanaly() const;

  // Moves to frame `snimek` (0 … snimku()). Throws ChybaMedia.
  void posun(int64_t snimek);

  // Reads up to n frames from the current position, channels averaged, into `cil`; returns how many were
  // read (0 at the end). Throws ChybaMedia on a read error.
  int64_t ctiMono(float* cil, int64_t n);

 private:
  struct Stav;
  std::unique_ptr<Stav> s_;
};

}  // namespace tyrka::media
