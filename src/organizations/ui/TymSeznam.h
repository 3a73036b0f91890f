#pragma once
// The list of the recordings shared within the organisation, for the library's "Tým" filter: day headings and
// one row per recording (a symbol, the title, the "Sdíleno" badge and the second line); a click or the up and
// down arrows select, the selection shown by key so a reload that renames the selected recording still marks
// it; a row's context menu moves the recording to another organisation. Above the rows, an error while nothing
// is listed, or a small progress indicator before the first load. A list model with a delegate; the rules live in
// PravidlaTymu.h. Main thread only.

#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "organizations/TymData.h"
#include "organizations/ui/PravidlaTymu.h"
#include "ui-kit/Styl.h"

class QLabel;
class QListView;
class QProgressBar;

namespace tyrka {

class OrgVyber;

// The rows: headings and recordings in one list.
class ModelTymu final : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { jeNadpis = Qt::UserRole + 1, prvniNadpis, indexNahravky };
  struct Radek {
    bool nadpis = false;
    bool prvni = false;           // the first group's heading
    std::string text;             // the heading
    std::size_t nahravka = 0;     // a recording's index in the model's list
  };

  void nastav(const std::vector<TymNahravka>& nahravky, QDate dnes);
  const std::vector<TymNahravka>& nahravky() const { return nahravky_; }
  const Radek& radek(int i) const { return radky_[static_cast<std::size_t>(i)]; }
  // The row of the recording with this key.
  int radekKlice(const std::string& klic) const;

  int rowCount(const QModelIndex& rodic = {}) const override;
  QVariant data(const QModelIndex& i, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& i) const override;

 private:
  std::vector<TymNahravka> nahravky_;
  std::vector<Radek> radky_;
};

class TymSeznam final : public QWidget {
  Q_OBJECT

 public:
  // `vybrana` and `vyber`: the library's selected team recording, read and written. `vyber` (optional) gives the
  // rows their move menu.
  TymSeznam(TymData& data, std::function<const std::optional<TymNahravka>&()> vybrana,
            std::function<void(const TymNahravka&)> vyber, OrgVyber* orgVyber, QWidget* rodic = nullptr);
  ~TymSeznam() override;

  void nastavVzhled(Vzhled v);
  Vzhled vzhled() const { return vzhled_; }
  // The selection changed outside (redraw the marks).
  void obnovVyber();
  // An arrow key: whether it was used.
  bool posunVyber(int krok);

  ModelTymu& model() { return model_; }
  QListView* pohled() const { return pohled_; }
  // The status line: the error text shown, whether the progress indicator shows.
  QString stavText() const;
  bool nacita() const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void obnov();

  TymData& data_;
  std::function<const std::optional<TymNahravka>&()> vybrana_;
  std::function<void(const TymNahravka&)> vyber_;
  OrgVyber* orgVyber_;
  Vzhled vzhled_;
  ModelTymu model_;
  QLabel* chyba_ = nullptr;
  QWidget* prubeh_ = nullptr;
  QListView* pohled_ = nullptr;
  class Kresleni;
  Kresleni* kresleni_ = nullptr;
};

}  // namespace tyrka
