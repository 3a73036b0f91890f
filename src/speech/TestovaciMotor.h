#pragma once
// A deterministic stand-in for the on-device engine, chosen by the environment variable "ZRM_TEST_MOTOR"
// for tests and self-tests of the program on machines without a speech model.
//
// "tony": every stretch of sound becomes one word. The samples are cut into 100 ms frames; a frame whose
// RMS exceeds 0.02 is sound, and each run of sound frames is a word "tón<f>" where f is the run's
// frequency from its zero crossings, rounded to 10 Hz ("tón440"). The word spans the run's first to last
// sample whose magnitude exceeds 0.02.
// "selhani": every transcription fails with "testovací motor selhal".
// Any other value, or none: no stand-in.

#include "speech/Prepisovac.h"

#include <memory>
#include <string>

namespace tyrka {

class TestovaciMotor final : public MotorZarizeni {
 public:
  explicit TestovaciMotor(bool selhava = false) : selhava_(selhava) {}
  PrepisSCasy prepis(const std::vector<float>& vzorky) override;

  // The stand-in that "ZRM_TEST_MOTOR" asks for, or nullptr. Any thread.
  static std::shared_ptr<MotorZarizeni> zProstredi();

 private:
  bool selhava_;
};

}  // namespace tyrka
