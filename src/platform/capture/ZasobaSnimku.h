#pragma once
// Pixel buffers reused from frame to frame, so a running capture does not allocate a picture per frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tyrka::capture {

class ZasobaSnimku final {
 public:
  // Keeps at most `nejvic` buffers; when all of them are still held by consumers, a new buffer is
  // allocated for the frame and dropped again when its last holder lets go.
  explicit ZasobaSnimku(size_t nejvic = 4) : nejvic_(nejvic) {}
  ZasobaSnimku(const ZasobaSnimku&) = delete;
  ZasobaSnimku& operator=(const ZasobaSnimku&) = delete;

  // A buffer of exactly `bajtu` bytes that nobody else holds (its content is left over from an earlier
  // frame). Hand it out as a shared const vector; it comes back when the last copy is released.
  // Owner thread only (the consumers may release their copies on any thread).
  std::shared_ptr<std::vector<uint8_t>> vezmi(size_t bajtu);

  // A buffer holding a copy of the w × h picture of 32-bit pixels at `zdroj` (rows `radekZdroje` bytes
  // apart) as opaque BGRA rows of exactly w * 4 bytes. Owner thread only.
  std::shared_ptr<std::vector<uint8_t>> vezmiKopii(const uint8_t* zdroj, int radekZdroje, int w, int h);

  size_t velikost() const { return buffery_.size(); }

 private:
  size_t nejvic_;
  std::vector<std::shared_ptr<std::vector<uint8_t>>> buffery_;
};

}  // namespace tyrka::capture
