#pragma once
// The service's side of the speech engines on a FakeService: "api/diktat" and the dictation model's files.

#include "support/FakeService.h"

#include <map>
#include <string>

namespace tyrka::test {

// The model's folder on the service.
inline constexpr const char* kCestaModelu = "/model/parakeet-v3-int8/perchannel/";

// POST "/api/diktat": answers 401 unless "Authorization" is "Bearer <token>", 415 unless "Content-Type" is
// "audio/wav" and the body a RIFF/WAVE image, 400 without "X-Uxo-Klient"; else 200 with {"text": text}.
void nastavDiktat(FakeService& sluzba, const std::string& token, const std::string& text);

// GET kCestaModelu + name → the bytes of that file (any other name: 404).
void nastavSouboryModelu(FakeService& sluzba, const std::map<std::string, std::string>& soubory);

}  // namespace tyrka::test
