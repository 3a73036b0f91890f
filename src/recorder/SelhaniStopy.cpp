#include "recorder/SelhaniStopy.h"

#include "platform/media/ChybaMedia.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tyrka {

SelhaniStopy SelhaniStopy::z(const std::string& stopa, const std::exception& chyba) {
  SelhaniStopy s;
  s.stopa = stopa;
  s.duvod = chyba.what();
  if (const auto* m = dynamic_cast<const media::ChybaMedia*>(&chyba)) {
    // FFmpeg passes a system error on as its negative errno.
    s.plnyDisk = m->kod() == -ENOSPC || m->kod() == -EDQUOT;
  } else if (const auto* e = dynamic_cast<const std::system_error*>(&chyba)) {
    s.plnyDisk = e->code() == std::errc::no_space_on_device;
  }
  return s;
}

}  // namespace tyrka
