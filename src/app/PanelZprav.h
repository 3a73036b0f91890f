#pragma once
// What the message panel beside the bar shows: a text and up to two buttons. The stop countdown, the
// discard offer, the recorder's notices and the link messages all write here; a newer message replaces an
// older one. The widget (Zahozeni) follows the model through poZmene and calls ponechat/druha on a click.
// Main thread only.

#include <functional>
#include <string>

namespace tyrka {

class PanelZprav final {
 public:
  struct Stav {
    bool viditelny = false;
    std::string text;
    std::string tl;   // first button's title; empty: hidden
    std::string tl2;  // second button's title; empty: hidden
  };

  // Shows the text with the buttons (an empty title hides its button).
  void ukaz(std::string text, std::string tl = {}, std::string tl2 = {});
  void skryj();
  const Stav& stav() const { return stav_; }
  bool viditelny() const { return stav_.viditelny; }
  const std::string& text() const { return stav_.text; }

  std::function<void()> ponechat;  // the first button
  std::function<void()> druha;     // the second button

  // The widget redraws; called after every ukaz() and skryj().
  std::function<void(const Stav&)> poZmene;

 private:
  Stav stav_;
};

}  // namespace tyrka
