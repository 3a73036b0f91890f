#pragma once
// "--prepis <file>": the whole audio file transcribed on this computer, printed as timed phrases
// "[HH:MM:SS.mmm --> HH:MM:SS.mmm]  text" on standard output; a failure prints "prepis selhal: <reason>"
// on standard error and nothing on standard output.
//
// The file is decoded to 16 kHz mono in chunks and transcribed segment by segment (cut at quiet points, at
// most 20 s each), so a file of any length needs only about 40 s of samples in memory at once. Words are
// grouped into phrases across segments as one transcript of the whole file would be.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tyrka {

class MotorZarizeni;
class Prepisovac;

// "%02d:%02d:%02d.%03d" of seconds taken to the nearest millisecond (hours not limited to two digits).
std::string casPrepisu(double sekund);

// What one streamed transcription held at most (tests check that memory stays bounded).
struct PrubehPrepisu {
  int64_t nejviceVzorku = 0;  // largest count of 16 kHz samples buffered at once
  int useku = 0;              // engine calls
};

// The printed lines of samples delivered by `dalsi` (16 kHz mono; it appends the next chunk to its
// argument and returns false at the end). Throws what the source or the engine throws. Blocking.
std::vector<std::string> prepisProudu(const std::function<bool(std::vector<float>&)>& dalsi, MotorZarizeni& motor,
                                      PrubehPrepisu* prubeh = nullptr);

// The whole file's text on the shared on-device engine of `prepisovac`: its phrases, in order, joined by
// single blanks (the uploader's transcript of a meeting). Throws when the engine cannot be prepared or the
// file not read or transcribed. Blocking.
std::string textSouboru(const std::filesystem::path& soubor, Prepisovac& prepisovac);

// The mode's body: the engine of `prepisovac`, the file (relative to the working folder), the lines on
// `ven` or the failure on `chyby`. Returns the exit status (0 or 1). Blocking; the caller ends the process.
int prepisSouboruZPrikazoveRadky(const std::filesystem::path& soubor, Prepisovac& prepisovac, std::ostream& ven,
                                 std::ostream& chyby);
// The same with a fresh engine owner and the process's standard output and error.
int prepisSouboruZPrikazoveRadky(const std::filesystem::path& soubor);

}  // namespace tyrka
