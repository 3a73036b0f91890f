#pragma once
// The local list of the native library: day-group labels and one row per recording (its kind symbol, title, the
// start time with the duration, and a status dot with the status as its tool tip), the selected row on a
// rounded highlight. A thin view over a list model the library view fills; a click and the arrow keys are
// handed to the library view, which owns the selection. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "library/Nahravka.h"
#include "library/SeznamKnihovny.h"
#include "ui-kit/Styl.h"

namespace tyrka {

// The list's rows: a day label, or a recording.
class ModelSeznamu final : public QAbstractListModel {
  Q_OBJECT

 public:
  struct Radek {
    bool hlavicka = false;
    bool prvni = false;        // the first day label (less space above it)
    std::string nazev;         // a day label's text
    Nahravka n;                // a recording
    std::string nadpis;        // its title and second line, read when the list was made
    std::string podtitulek;
    std::string stav;
    bool operator==(const Radek&) const = default;
  };

  explicit ModelSeznamu(QObject* rodic = nullptr) : QAbstractListModel(rodic) {}

  // The groups as rows; nothing changes (no reset, the scroll position stays) when they are the same.
  void nastav(const std::vector<SkupinaDne>& skupiny);
  // The selected recording: its row is drawn highlighted when it equals the recording in every field.
  void nastavVybranou(const std::optional<Nahravka>& vybrana);

  const Radek& radek(int i) const { return radky_[static_cast<std::size_t>(i)]; }
  const std::vector<Radek>& radky() const { return radky_; }
  bool vybrany(int i) const;
  // The row of a recording, -1 when it is not listed.
  int radekNahravky(const std::filesystem::path& id) const;

  int rowCount(const QModelIndex& rodic = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<Radek> radky_;
  std::optional<Nahravka> vybrana_;
};

class SeznamNahravek final : public QListView {
  Q_OBJECT

 public:
  explicit SeznamNahravek(QWidget* rodic = nullptr);

  ModelSeznamu& model() { return model_; }
  Vzhled vzhled() const { return vzhled_; }
  void nastavVzhled(Vzhled v);
  // Scrolls the recording's row (and the label of its day, when it is the day's first) into view with the
  // least movement; before the list has its size, once it has.
  void ukazNahravku(const std::filesystem::path& id);
  // Where a row lies (viewport coordinates), and its status dot's 18 × 18 square.
  QRect obdelnikRadku(int radek) const;
  QRect ctverecTecky(int radek) const;

  // A click on a recording's row.
  std::function<void(const Nahravka&)> naKlik;
  // The up (−1) or down (+1) arrow: whether it was used; an unused key passes on.
  std::function<bool(int krok)> naSipku;
  // The context menu of a row (nothing happens when unset).
  std::function<void(const Nahravka&, QPoint globalne)> naMenu;

 protected:
  void keyPressEvent(QKeyEvent* udalost) override;
  void mousePressEvent(QMouseEvent* udalost) override;
  void mouseDoubleClickEvent(QMouseEvent* udalost) override;
  void contextMenuEvent(QContextMenuEvent* udalost) override;
  bool viewportEvent(QEvent* udalost) override;

 private:
  void ukazCekajici();

  ModelSeznamu model_;
  std::optional<std::filesystem::path> cekajici_;  // a row to show once the list has its size
  int pokusy_ = 0;
  Vzhled vzhled_;
};

}  // namespace tyrka
