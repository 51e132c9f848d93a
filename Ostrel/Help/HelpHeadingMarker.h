#pragma once

// One heading of a help article as assistive technology sees it. AT-SPI has no way to move
// between the headings inside a text, so each heading gets an element of the heading role, named
// by its title and lying over its line, that screen readers list and jump to. It paints nothing
// and lets the pointer through to the text below.

#include <QtWidgets/QWidget>

namespace ostrel {

class HelpHeadingMarker : public QWidget {
    Q_OBJECT
public:
    HelpHeadingMarker(const QString &title, QWidget *parent);
    QString title() const { return m_title; }

    // Makes the markers' accessible elements headings; once per process.
    static void installAccessibility();

private:
    QString m_title;
};

} // namespace ostrel
