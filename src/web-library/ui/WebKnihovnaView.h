#pragma once
// The library area of the main window while the web library is in use: the host's one browser view while the
// page loads (covered, with a small spinner) or is usable, with a strip over its top 30 points by which the
// window is dragged (a double click maximises it) and, on the dictionary screen, the dictionary laid over the
// page beside the page's own side menu; when the page cannot be reached, the native library beneath the notice
// "Bez připojení k <host>, ukazuji nahrávky v tomto počítači." with "Zkusit znovu". Main thread only.

#include <QWidget>

#include <functional>

#include "ui-kit/Styl.h"

class QLabel;
class QTimer;

namespace tyrka {

class TlacitkoStyl;
class WebKnihovna;

// The strip by which the window is moved (the page has no title bar of ours above it).
class TazeniOkna final : public QWidget {
 public:
  explicit TazeniOkna(QWidget* rodic = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* udalost) override;
  void mouseDoubleClickEvent(QMouseEvent* udalost) override;
};

class WebKnihovnaView final : public QWidget {
  Q_OBJECT

 public:
  using Stavitel = std::function<QWidget*(QWidget* rodic)>;
  // `nativni` builds the native library (made the first time the page is offline), `slovnik` the dictionary
  // screen laid over the page (its back action is the window's). `slovnikOtevren`: the main window shows its
  // dictionary screen now; whoever owns the window's state calls obnov() after it changed.
  WebKnihovnaView(WebKnihovna& k, std::function<bool()> slovnikOtevren, Vzhled v, Stavitel nativni,
                  Stavitel slovnik, QWidget* rodic = nullptr);
  ~WebKnihovnaView() override;

  // What is shown now (the pictures and tests look).
  bool offline() const;
  QWidget* nativni() const { return nativni_; }
  QWidget* pokryti() const { return kryt_; }
  QWidget* slovnik() const { return slovnik_; }
  QWidget* pruh() const { return pruh_; }
  TlacitkoStyl* zkusitZnovu() const { return znovu_; }
  QString textUpozorneni() const;

  // Shows what the page's and the window's state ask for now.
  void obnov();

 protected:
  void resizeEvent(QResizeEvent* udalost) override;
  void showEvent(QShowEvent* udalost) override;
  void paintEvent(QPaintEvent* udalost) override;

 private:
  void rozmisti();

  WebKnihovna& k_;
  std::function<bool()> slovnikOtevren_;
  Vzhled vzhled_;
  Stavitel stavNativni_, stavSlovnik_;
  QWidget* upozorneni_ = nullptr;
  QLabel* text_ = nullptr;
  TlacitkoStyl* znovu_ = nullptr;
  QWidget* nativni_ = nullptr;
  QWidget* kryt_ = nullptr;
  QWidget* slovnik_ = nullptr;
  TazeniOkna* pruh_ = nullptr;
};

}  // namespace tyrka
