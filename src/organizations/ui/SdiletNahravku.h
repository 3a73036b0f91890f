#pragma once
// Sharing one recording with members of the organisation: a small button with how many members it is shared
// with ("person.badge.plus" when none, "person.2.fill" and the number otherwise; tooltip "Sdílet"), shown only
// once the sharing state has been read; it opens a list of the organisation's members with a box each under the
// title "Sdílet". Pressing a member sends the whole new list; the rows are disabled until the reply, which alone
// changes the boxes; a failed change shows its message in red. The state is read again when the active
// organisation changes. Main thread only.

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <optional>
#include <string>

#include "organizations/TymDetailNacteni.h"
#include "ui-kit/Styl.h"

namespace tyrka {

class Vyskakovaci;

// The popup's content: the title, the members, the error line.
class SeznamSdileni final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSirka = 280;
  static constexpr int kRadek = 30;

  explicit SeznamSdileni(SdileniNahravky& model, QWidget* rodic = nullptr);
  void nastavVzhled(Vzhled v);
  QRect radek(int i) const;  // widget coordinates
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  int vyskaClenu() const;

  SdileniNahravky& model_;
  Vzhled vzhled_;
  int posun_ = 0;
};

class SdiletNahravku final : public QPushButton {
  Q_OBJECT

 public:
  // `org`: the organisation the requests act for (a local recording's own; nothing: the active one); `sluzba`:
  // the service they go to.
  SdiletNahravku(std::string typ, std::string id, std::optional<std::string> kdo, std::optional<std::string> org,
                 SluzbaTyrky sluzba, QWidget* rodic = nullptr);
  ~SdiletNahravku() override;
  void nastavVzhled(Vzhled v);
  SdileniNahravky& model() { return model_; }
  // The list while it is shown, else nullptr.
  SeznamSdileni* seznam() const;
  void otevri();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void obnov();

  SdileniNahravky model_;
  Vzhled vzhled_;
  QPointer<Vyskakovaci> ramecek_;
  SeznamSdileni* seznam_ = nullptr;
  class Odber;
  std::unique_ptr<Odber> odber_;
};

}  // namespace tyrka
