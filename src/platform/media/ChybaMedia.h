#pragma once
// Error of the media layer.
//   try { CteckaZvuku c(soubor); ... } catch (const media::ChybaMedia& e) { zapisDoLogu(e.what()); }
// what() = what we were doing + ": " + FFmpeg's own text (av_err2str); kod() = the AVERROR code (0 = our own check).

#include <stdexcept>
#include <string>

namespace tyrka::media {

class ChybaMedia final : public std::runtime_error {
 public:
  explicit ChybaMedia(const std::string& text, int kod = 0) : std::runtime_error(text), kod_(kod) {}
  int kod() const { return kod_; }

 private:
  int kod_;
};

}  // namespace tyrka::media
