#pragma once

// Finds web links in free text (invitation notes, event locations): "http://" and "https://"
// addresses, "www." addresses and bare addresses on the conference services' domains. A link
// ends at white space, "<", ">", a quotation mark or a directional isolate; trailing
// punctuation and an unbalanced closing bracket are left out. Bare "www." addresses get "http";
// bare conference addresses get "https", the only scheme those services serve.

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <vector>

namespace ostrel::LinkDetector {

struct Link {
    qsizetype start = 0;
    qsizetype end = 0;
    QUrl url;
};

std::vector<Link> links(const QString &text);

} // namespace ostrel::LinkDetector
