#pragma once
// The error of the sound layer: what we were doing and the sound server's own text.

#include <stdexcept>
#include <string>

namespace tyrka::audio {

// Thrown by every operation of this layer that fails: no server, time-out, unknown device,
// a stream that cannot start. what() reads like "zvuk: připojení ke zvukovému serveru: Connection refused".
class ChybaZvuku final : public std::runtime_error {
 public:
  explicit ChybaZvuku(const std::string& zprava) : std::runtime_error(zprava) {}
};

}  // namespace tyrka::audio
