#pragma once

// The processed transcript of a live session: the relay's words joined into speaker turns and
// written in the Markdown turn form the client parses ("**Speaker** [m:ss]: text", one blank line
// between turns). A turn is one speaker's run of words on one channel; it ends when the other
// channel speaks in between, the speaker changes, or the speaker is silent for over two seconds.

#include "routes/RouteSupport.h"

#include <string>
#include <vector>

namespace ostrel::service::live {

// The speaker the relay gives a word heard on `channel`: the microphone is the person recording.
const char *channelSpeaker(int channel);

// Words as the live store keeps them ({"channel","first_sample","end_sample","speaker","text"}),
// in any order; "" for no words.
std::string transcriptMarkdown(std::vector<Doc> words);

} // namespace ostrel::service::live
