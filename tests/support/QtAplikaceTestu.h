#pragma once
// A Qt application for the whole test binary (widgets on the test display) and waiting that keeps its event loop
// turning. Header-only, so tests that do not use Qt do not link it.
//
//   TYRKA_QT_APLIKACE_TESTU("muj_test");   // once, at namespace scope in one file of the binary

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace tyrka::test {

class QtAplikaceTestu final : public testing::Environment {
 public:
  explicit QtAplikaceTestu(const char* nazev) : nazev_(nazev) {}
  void SetUp() override {
    static int argc = 1;
    argv_[0] = const_cast<char*>(nazev_);
    aplikace_ = std::make_unique<QApplication>(argc, argv_);
  }
  void TearDown() override { aplikace_.reset(); }

 private:
  const char* nazev_;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> aplikace_;
};

// Turns the event loop until the condition holds or the limit passes. Returns whether it held.
inline bool zpracujDokud(const std::function<bool()>& podminka,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto konec = std::chrono::steady_clock::now() + limit;
  while (!podminka()) {
    if (std::chrono::steady_clock::now() >= konec) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Turns the event loop for a while (lets queued drawing and window-system events through).
inline void zpracujPo(std::chrono::milliseconds doba) { zpracujDokud([] { return false; }, doba); }

// Gives the X server's input focus to a shown top-level window, as a user's click into it would, and waits for
// it: with no window manager the server's focus does not follow Qt's activation by itself, and synthetic keys
// go where the server's focus is. Returns whether the server reports that window focused.
inline bool dejXFokus(QWidget& okno) {
  const QString id = QString::number(okno.winId());
  for (int pokus = 0; pokus < 20; ++pokus) {
    QProcess::execute("xdotool", {"windowfocus", "--sync", id});
    QProcess dotaz;
    dotaz.start("xdotool", {"getwindowfocus"});
    dotaz.waitForFinished(5000);
    if (QString::fromUtf8(dotaz.readAllStandardOutput()).trimmed() == id) {
      zpracujPo(std::chrono::milliseconds(50));
      return true;
    }
    zpracujPo(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace tyrka::test

#define TYRKA_QT_APLIKACE_TESTU(nazev)                                                           \
  [[maybe_unused]] static ::testing::Environment* const tyrka_qt_aplikace_testu =               \
      ::testing::AddGlobalTestEnvironment(new ::tyrka::test::QtAplikaceTestu(nazev))
