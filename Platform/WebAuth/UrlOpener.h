#pragma once

#include <QtCore/QUrl>

namespace ostrel {

// Opens an address in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no browser could be started.
    virtual bool open(const QUrl &url) = 0;
};

// The desktop's default browser through xdg-open (no shell; the address is one argument).
class XdgUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

} // namespace ostrel
