#pragma once
// The meeting's microphone track "mic.m4a", recorded on its own path (not from the screen capture): AAC,
// 48,000 Hz, one channel, 64 kbit/s, in fragments, so whatever was recorded survives a crash.
//
// The recorder chooses the input (the built-in microphone in place of a phone, or in place of an input that
// delivers nothing or stays silent), follows the loudest channel of a multi-channel input, and keeps the file
// on the meeting's clock: a sample's position ÷ 48,000 is its time since the meeting started, pauses left
// out, to within half a second; when the input stalls, silence fills the time once blocks come again.
// Every block also goes, with its time in the file, to naZvuk (the meeting movie, live transcript and live
// cleaning place microphone samples by it), its RMS to naRms (the weak-microphone watch), its level to the
// bar and its samples to the shared spectrum.
//
// While the built-in microphone is forced, a watch of the devices notices when the user makes another input
// the default and the recorder follows it (a capture of the default input follows it by itself).
//
// An input that goes away while recording (the sound server restarted, the device was unplugged) is connected
// again as the capture stream is, a second apart; meanwhile the file keeps the meeting's clock
// and the hole is filled with silence once blocks come again. An input that has not come back after those
// attempts is reported once (naVypadek, with the platform's reason) and tried again every few seconds for as
// long as the recording runs; when it comes back after the report, that is reported too.
//
// All state lives on the recorder's own serial queue "cz.zubrovnik.tyrka.mic"; the public calls run
// synchronously on it. The capture's thread only hands blocks over. The queue's thread is this recorder's to
// stop (sys::VlastnikVlaken): its owner closes it once no recording is open any more.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/ZdrojZvuku.h"
#include "platform/media/ZvukovyBlok.h"
#include "platform/media/VyberKanalu.h"
#include "platform/sys/Zivotnost.h"
#include "recorder/SelhaniStopy.h"
#include "recorder/ZarizeniZvuku.h"
#include "recorder/ZvukovyMotor.h"

namespace tyrka::media {
class Prevzorkovac;
class ZapisZvuku;
}  // namespace tyrka::media
namespace tyrka::sys {
class Fronta;
class PracovniPolozka;
}  // namespace tyrka::sys

namespace tyrka {

class Spektrum;
class ZesileniMikrofonu;

class MicNahravac final : public sys::VlastnikVlaken {
 public:
  static constexpr int kFrekvence_hz = 48000;
  static constexpr int kBitovyTok_bps = 64000;

  struct Hodiny {
    // The host clock: the file's timeline follows it.
    std::function<std::chrono::steady_clock::time_point()> host = &std::chrono::steady_clock::now;
    // The wall clock: the meeting's start is a date, and the spectrum stamps its writes with it.
    std::function<std::chrono::system_clock::time_point()> datum = &std::chrono::system_clock::now;
  };

  struct Volby {
    Hodiny hodiny;
    // How long after a connection an input that has delivered nothing counts as dead.
    std::chrono::nanoseconds kontrolaVstupu = std::chrono::milliseconds(2500);
    // How much of the first sound after a connection the silence watch looks at, in frames.
    int64_t hlidaneSnimky = 2 * kFrekvence_hz;
    // Below this peak over that stretch the input counts as silent.
    float prahTicha = 0.0005f;
    // Blocks waiting on the queue beyond this are dropped (the clock alignment fills their time with
    // silence), so a stuck file system cannot make memory grow without end.
    int maxVeFronte = 400;
    audio::ParametryZaznamu parametry{.frekvence_hz = kFrekvence_hz,
                                      .kanaly = 0,  // the input's own channels: the voice's one is chosen here
                                      // blocks of about 4,096 frames: shorter ones cost wakeups, not quality
                                      .fragment_ms = std::chrono::milliseconds(85),
                                      .limit_ms = std::chrono::milliseconds(3000)};
    // Reconnecting an input that went away: the pause between attempts, how many attempts before the loss is
    // reported, and the pause between the attempts after that.
    std::chrono::nanoseconds pauzaObnovy = std::chrono::seconds(1);
    int pokusuObnovy = 5;
    std::chrono::nanoseconds pauzaPoVzdani = std::chrono::seconds(5);
    Spektrum* spektrum = nullptr;            // nullptr: Spektrum::sdilene()
    ZesileniMikrofonu* zesileni = nullptr;   // nullptr: ZesileniMikrofonu::sdilene()
  };

  // Receives the RMS of every block. Recorder's queue.
  using NaRms = std::function<void(float rms)>;
  // Receives every block: its start in the file in seconds, the 48 kHz mono samples, their count.
  // Recorder's queue; the samples are valid during the call only.
  using NaZvuk = std::function<void(double cas, const float* vzorky, int64_t pocet)>;

  explicit MicNahravac(ZarizeniZvuku& zarizeni = systemovaZarizeni());
  MicNahravac(ZarizeniZvuku& zarizeni, Volby volby);
  // Closes a recording still open (as zastav()), unless the queue was closed already (zastavPrijem()).
  ~MicNahravac() override;
  MicNahravac(const MicNahravac&) = delete;
  MicNahravac& operator=(const MicNahravac&) = delete;

  // ---- the owner's steps of the queue's thread (sys::VlastnikVlaken); any thread but the queue ----
  // For after the recording: zastav() has closed the file. Once the queue is closed, the calls that wait on
  // it throw sys::FrontaZavrena and blocks of the input are dropped; what was queued before is still written.
  std::string nazevVlastnika() const override { return "mikrofon schůzky"; }
  void zastavPrijem() override;
  void pozadejZastaveni() override;
  bool pockej(sys::VlastnikVlaken::Hodiny::time_point termin) override;

  // The file could not be written any more (the sample write, the silence fill or the finish): called once
  // per recording, on the recorder's queue, after one log line; the input goes on feeding the level and the
  // listeners, the file keeps what it has.
  using NaSelhani = std::function<void(const SelhaniStopy& selhani)>;

  // The input went away and did not come back within the reconnection attempts: `duvod` is the platform's
  // reason of the last attempt. Called again with nothing when it comes back after that. Once per loss, on the
  // recorder's queue, after one log line.
  using NaVypadek = std::function<void(const std::optional<std::string>& duvod)>;

  // Set before spust(); spust() takes them for that recording (later changes wait for the next one).
  NaRms naRms;
  NaZvuk naZvuk;
  NaSelhani naSelhani;
  NaVypadek naVypadek;
  // A write of the file that finds the disk full asks this for room and goes on when it made some
  // (media::VolbyZapisuZvuku::dosloMisto). Empty: such a write fails.
  std::function<bool()> dosloMisto;

  // Creates `soubor` and connects the input; `od` is the meeting's start. Throws the file's error when it
  // cannot be created, or the input's when it cannot start and no built-in microphone can take over (the
  // file is then removed and nothing is recorded). Any thread but the recorder's queue; blocks.
  void spust(const std::filesystem::path& soubor, std::chrono::system_clock::time_point od);

  // Stops the input and closes the file. The sound the input captured up to this call is written first,
  // also what is still on its way from the sound server (the input is drained); from the call on nothing
  // reconnects the input or switches to the built-in microphone. The level reads 0 afterwards; a volume
  // raised by the weak-microphone rescue is put back. Never fails. Any thread but the recorder's queue;
  // blocks (up to about two of the input's block lengths for the drain).
  void zastav();

  // Pause: the input stops and the paused time adds no silence. Resume: the input connects again and the
  // times continue where they stopped. Any thread but the recorder's queue; blocks.
  void pozastav();
  void pokracuj();

  // Switches to the built-in microphone because the current input is weak; true when it switched. False when
  // not recording, paused, without a built-in microphone, or already on it. Any thread but the recorder's
  // queue; blocks.
  bool prepniKvuliSlabemu();

  // Level 0…1 of the last block, for the bar. Any thread.
  float uroven() const { return uroven_.load(std::memory_order_relaxed); }
  void nastavUroven(float uroven) { uroven_.store(uroven, std::memory_order_relaxed); }

  // Recording (a file is open). Any thread but the recorder's queue; blocks.
  bool nahrava();
  // Frames in the file so far, silence included. Any thread but the recorder's queue; blocks.
  int64_t zapsano();
  // Successful connections of the input so far. Any thread but the recorder's queue; blocks.
  int napojeni();
  // The input is connected now (false while it is lost and being reconnected, and while paused). Any thread
  // but the recorder's queue; blocks.
  bool pripojeno();
  // How the file of the current or last recording failed, if it did. Any thread but the recorder's queue;
  // blocks.
  std::optional<SelhaniStopy> selhani();

 private:
  void napoj();                                              // queue only; throws
  void vynutVestaveny();                                     // queue only
  // Queue only; `prijato`: when the capture handed the block over (host clock).
  void prijmi(uint64_t pokus, const media::ZvukovyBlok& blok, std::chrono::steady_clock::time_point prijato);
  void zapis(uint64_t pokus, const float* vzorky, int64_t pocet, std::chrono::steady_clock::time_point prijato);
  void hlidejTicho(const float* vzorky, int64_t pocet);      // queue only
  // Queue only: finishes the file with the track ending at `konec` (host clock; default: now, or the
  // pause's start while paused).
  // Queue only: the inputs changed (the devices' watch). While the built-in microphone is forced and the
  // default input is no longer the one it was forced from, the user chose an input: connect to it.
  void naZmenuVstupu();
  void zastavNaFronte(std::optional<std::chrono::steady_clock::time_point> konec = std::nullopt);
  // Queue only: the input may be connected again (recording, not paused, not stopping).
  bool muzeNapojit() const { return soubor_ && !pozastaveno_ && !konci_; }
  // Queue only: the first failure of the file is logged and reported; later ones are not.
  void selhalZapis(const std::exception& e);
  // Queue only: the input went away (or could not be connected) for `duvod`: attempts to connect it again
  // start unless they run already.
  void obnovVstup(const std::string& duvod);
  void pokusObnovy();                                        // queue only
  // Queue only: connects the input (napoj) and tells whether a capture runs now; `duvod` gets the reason when
  // it does not.
  bool napojAOver(std::string& duvod);
  // Queue only: connects the input; when no capture runs afterwards, the reconnection starts (or, while it
  // runs, this counts as one of its attempts).
  void pripojNeboObnov();
  bool zapisuje() const { return soubor_ && !selhani_; }     // queue only

  ZarizeniZvuku& zarizeni_;
  Volby volby_;
  Spektrum* spektrum_;
  ZesileniMikrofonu* zesileni_;
  ZvukovyMotor motor_;
  VyberKanalu vyberKanalu_{"mikrofon schůzky"};

  // Owned by the queue.
  std::unique_ptr<media::ZapisZvuku> soubor_;
  std::filesystem::path cesta_;
  std::unique_ptr<media::Prevzorkovac> prevodnik_;
  std::chrono::steady_clock::time_point start_;  // the meeting's start on the host clock, moved by pauses
  int64_t zapsano_ = 0;
  NaRms naRms_;
  NaZvuk naZvuk_;
  NaSelhani naSelhani_;
  std::optional<SelhaniStopy> selhani_;
  int64_t vzorkuOdNapojeni_ = 0;
  float spickaOdNapojeni_ = 0;
  bool hlidat_ = true;
  bool vynutitVestaveny_ = false;
  std::optional<std::string> vychoziPriVynuceni_;
  int napojeni_ = 0;
  uint64_t pokus_ = 0;  // connection attempts: blocks and errors of an older capture are told apart
  bool pozastaveno_ = false;
  bool konci_ = false;  // zastav() runs: the input drains, nothing connects again
  std::chrono::steady_clock::time_point pauzaOd_;
  std::shared_ptr<sys::PracovniPolozka> kontrola_;
  NaVypadek naVypadek_;
  // The reconnection of a lost input, while one runs.
  struct Obnova {
    std::chrono::steady_clock::time_point od;
    std::string duvod;   // the platform's reason of the loss, then of the last failed attempt
    int pokusu = 0;
    bool ohlaseno = false;  // the loss was reported through naVypadek
    bool probiha = false;   // an attempt is connecting now
    std::shared_ptr<sys::PracovniPolozka> dalsi;
  };
  std::optional<Obnova> obnova_;

  // The watch of the inputs while a recording runs; made and dropped by spust(), zastav() and the
  // destructor (callers' threads, never the queue), always before the queue goes.
  std::unique_ptr<SledovaniZmen> sledovani_;

  std::atomic<float> uroven_{0.0f};
  std::atomic<int> veFronte_{0};
  // Last member: destroyed first, so queued work never outlives what it uses.
  std::unique_ptr<sys::Fronta> fronta_;
};

}  // namespace tyrka
