#pragma once

// The order a file browser gives names: case aside, digit runs by their value ("Team 2" before
// "Team 10"), the locale's letters. ICU's collator directly, since QCollator's numeric mode has no
// effect where Qt collates without ICU.

#include <QtCore/QLocale>
#include <QtCore/QStringView>

#include <memory>

struct UCollator;

namespace ostrel {

class NaturalOrder {
public:
    explicit NaturalOrder(const QLocale &locale = QLocale());
    ~NaturalOrder();
    NaturalOrder(const NaturalOrder &) = delete;
    NaturalOrder &operator=(const NaturalOrder &) = delete;

    // Less than, equal to or greater than zero; case-insensitive code-unit order when the
    // locale's collator cannot be opened.
    int compare(QStringView a, QStringView b) const;
    bool operator()(QStringView a, QStringView b) const { return compare(a, b) < 0; }

private:
    struct Close {
        void operator()(UCollator *collator) const;
    };
    std::unique_ptr<UCollator, Close> m_collator;
};

} // namespace ostrel
