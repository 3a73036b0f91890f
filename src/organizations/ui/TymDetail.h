#pragma once
// The detail of one recording shared within the organisation, beside the team list: its title, author and start,
// the move capsule, the share button (when the service lets this user share it), the play button (its page in the
// browser, only for an https address or http to this computer) and the transcript copy; below, the summary as
// cards and the transcript, with tabs when there are both, a caption for preliminary texts, the error, or a
// progress indicator while it loads. Every recording opens on the summary. Main thread only.

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

#include "organizations/TymDetailNacteni.h"
#include "organizations/TymNahravka.h"
#include "ui-kit/Styl.h"

class QLabel;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace tyrka {

class Kapsle;
class KartyShrnuti;
class MarkdownText;
class OrgVyber;
class PresunDoOrg;
class SdiletNahravku;
class TlacitkoStyl;

// The address the play button opens: a valid https address with a host, or http to this computer; else nothing.
std::optional<QUrl> odkazPrehrani(const std::optional<std::string>& odkaz);

class TymDetail final : public QWidget {
  Q_OBJECT

 public:
  TymDetail(OrgVyber* orgVyber, QWidget* rodic = nullptr);
  ~TymDetail() override;

  // Shows `n`: loads its detail again when its key changed.
  void nastav(const TymNahravka& n);
  const std::optional<TymNahravka>& nahravka() const { return n_; }
  void nastavVzhled(Vzhled v);

  int zalozka() const { return zalozka_; }
  void nastavZalozku(int z);
  TymDetailNacteni& nacteni() { return nacteni_; }
  // A sample detail (the self-tests' pictures): while set, every load of this pane shows it and asks nothing.
  void nastavNahled(std::optional<TymDetailData> nahled) { nahled_ = std::move(nahled); }

  // ---- what is shown (tests and pictures) ----
  bool maPrehrat() const;
  bool maKopirovat() const;
  bool maSdilet() const;
  bool maZalozky() const;
  QString popisek() const;  // the caption, empty for none
  QString zprava() const;   // the error or "Čeká na přepis", empty for none
  KartyShrnuti* karty() const { return karty_; }
  MarkdownText* prepis() const { return prepis_; }
  QWidget* teloNaObrazovce() const;
  void kopiruj();
  void prehraj();

  // Opens an address in the browser (QDesktopServices by default); tests replace it.
  std::function<void(const QUrl&)> otevri;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void obnovHlavicku();
  void obnovTelo();

  OrgVyber* orgVyber_;
  std::optional<TymNahravka> n_;
  TymDetailNacteni nacteni_;
  int zalozka_ = 0;
  Vzhled vzhled_;
  std::optional<TymDetailData> nahled_;

  QLabel* nazev_ = nullptr;
  QLabel* podnazev_ = nullptr;
  QVBoxLayout* vpravo_ = nullptr;
  QHBoxLayout* akce_ = nullptr;
  PresunDoOrg* presun_ = nullptr;
  SdiletNahravku* sdilet_ = nullptr;
  TlacitkoStyl* prehrat_ = nullptr;
  TlacitkoStyl* kopirovat_ = nullptr;
  QLabel* popisek_ = nullptr;
  Kapsle* zalozky_ = nullptr;
  QStackedWidget* telo_ = nullptr;
  KartyShrnuti* karty_ = nullptr;
  MarkdownText* prepis_ = nullptr;
  QLabel* zprava_ = nullptr;
  QWidget* prubeh_ = nullptr;
};

}  // namespace tyrka
