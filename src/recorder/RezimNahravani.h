#pragma once
// The two kinds of recording: a meeting (computer sound and microphone, each on its own track) or a screen
// video (picture, computer sound and microphone in one movie). The recorder's `Nahravac::Rezim`.

namespace tyrka {

enum class RezimNahravani { schuzka, video };

}  // namespace tyrka
