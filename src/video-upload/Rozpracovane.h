#pragma once
// The videos whose finishing upload runs right now in this process (the share action, the catch-up), so that
// one video is never finished twice at once. Keys are DohanecVidei::klicVidea paths. Any thread.

#include <stop_token>
#include <string>

namespace tyrka::rozpracovane {

// Takes the video when nobody holds it; false when another upload of it runs.
bool zaber(const std::string& klic);

// Waits while another upload holds the video, then takes it. Returns whether it had to wait. A stop ends the
// wait and the video is then not taken (the result is true, `zabrano` false).
bool zaberPoCekani(const std::string& klic, std::stop_token stop, bool& zabrano);

// Gives the video back and wakes those waiting for it.
void uvolni(const std::string& klic);

}  // namespace tyrka::rozpracovane
