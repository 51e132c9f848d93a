#pragma once

// The catalogue lookups and text labels the sign-in pages share.

#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QLabel>

namespace ostrel::signin {

inline QString text(const char *key) { return Strings::TextLookup::localizedText(key); }

inline QLabel *label(const QString &s, QWidget *parent, double size = 13, QFont::Weight weight = QFont::Normal)
{
    auto *l = new QLabel(s, parent);
    l->setFont(Typography::font(size, weight));
    l->setWordWrap(true);
    return l;
}

} // namespace ostrel::signin
