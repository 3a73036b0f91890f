#include "QtAplikace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>

namespace tyrka::test {
namespace {

// The application lives for the whole test program, created on the thread that runs main.
class QtProstredi final : public testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char nazev[] = "sys_qt_test";
    static char* argv[] = {nazev, nullptr};
    aplikace_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { aplikace_.reset(); }

 private:
  std::unique_ptr<QCoreApplication> aplikace_;
};

[[maybe_unused]] testing::Environment* const registrace = testing::AddGlobalTestEnvironment(new QtProstredi);

}  // namespace

bool zpracujDokud(const std::function<bool()>& podminka, std::chrono::milliseconds limit) {
  const auto konec = std::chrono::steady_clock::now() + limit;
  while (!podminka()) {
    if (std::chrono::steady_clock::now() >= konec) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace tyrka::test
