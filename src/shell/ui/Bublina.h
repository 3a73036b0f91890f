#pragma once
// The hover bubble naming the bar button under the pointer. It lets every mouse event through, so it never
// hides the buttons it describes. Main thread only.

#include "shell/ui/PanelBokem.h"

class QLabel;

namespace tyrka {

class Bublina final : public PanelBokem {
  Q_OBJECT

 public:
  Bublina();

  // One run of the bubble's text.
  struct Cast {
    enum class Druh { titulek, cas, druha, organizace };
    Druh druh;
    QString text;
  };
  // Sets the text (runs joined by two spaces), sizes the bubble (text width + 32 × 36) and shows it beside the
  // bar, centred on the button's frame `kotva` (global Qt coordinates).
  void ukaz(const std::vector<Cast>& casti, const QRect& lista, const QRect& kotva, Hrana hrana);
  QString text() const;

 private:
  QLabel* text_;
};

}  // namespace tyrka
