#pragma once
// The dictionary screen "Slovník a opravy": the newest dictation in an editor to correct and learn from, the
// stored rules with a delete button each, and a row to add a rule by hand. A thin view over SlovnikData;
// the host (the main window) calls data.nacti() every time it switches here. Main thread only.

#include "ui-kit/Styl.h"
#include "speech/SlovnikData.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tyrka {

class TlacitkoStyl;

class SlovnikView final : public QWidget {
  Q_OBJECT

 public:
  // `zpet`: the back action (the top bar's button and Esc).
  SlovnikView(SlovnikData& data, std::function<void()> zpet, QWidget* rodic = nullptr);
  ~SlovnikView() override;

  // For tests and pictures: the parts a user touches.
  QPlainTextEdit* editor() const { return editor_; }
  TlacitkoStyl* ulozit() const { return ulozit_; }
  TlacitkoStyl* pridat() const { return pridat_; }
  QLineEdit* noveZ() const { return noveZ_; }
  QLineEdit* noveNa() const { return noveNa_; }
  QLabel* hlaska() const { return hlaska_; }
  // The rows shown, top to bottom, as "z → na".
  QStringList radky() const;
  // Clicks the delete button of row `index`.
  void smazRadek(int index);

 protected:
  void keyPressEvent(QKeyEvent* udalost) override;

 private:
  void obnov();
  void obnovSeznam();

  SlovnikData& data_;
  std::function<void()> zpet_;
  Vzhled vzhled_;
  QPlainTextEdit* editor_ = nullptr;
  TlacitkoStyl* ulozit_ = nullptr;
  QLabel* hlaska_ = nullptr;
  QLineEdit* noveZ_ = nullptr;
  QLineEdit* noveNa_ = nullptr;
  TlacitkoStyl* pridat_ = nullptr;
  QVBoxLayout* seznam_ = nullptr;
  QList<QWidget*> radkyWidgety_;
};

}  // namespace tyrka
