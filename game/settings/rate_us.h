#pragma once
// RateUs: the rate-us panel of the main menu: one to five stars, then submit; four or five open the
// app's page in the app store, fewer are thanked and the panel closes. ShareAppLink: the share sheet with
// a fixed subject and text.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace game {

class RateUs final : public platform::Component {
public:
    std::vector<platform::Ref<platform::Button>> starsBtn;  // the markers, from the first star
    platform::Ref<platform::Text> Thanks;

    void stars(int starscount);
    void submit();
    platform::TimedSequence thanksACtiveFalse();

protected:
    void Start() override;

private:
    void ShowStars(int count);
};

class ShareAppLink final : public platform::Component {
public:
    std::string subject = "eg. subject";
    std::string body = "eg. body text";
    // Where there is no share sheet the text goes to the clipboard; this notice says so.
    platform::Ref<platform::GameObject> copiedNotice;
    float copiedNoticeSeconds = 2.0f;

    void shareText();
    // The text was put on the clipboard: the notice shows for a while (in real time, since the
    // in-game settings stand the game still).
    void ShowCopied();

private:
    platform::TimedSequence HideCopiedLater();
    int copiedShows_ = 0;
};

}  // namespace game
