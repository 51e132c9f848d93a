#pragma once

#include <QSet>
#include <QString>

namespace ostrel {

// Texts read thousands of times with a few distinct values (labels, due dates, keys) held as one
// shared copy each; Qt's copy-on-write keeps an edit of one holder from reaching the others.
class SharedTexts {
public:
    QString take(QString text)
    {
        if (const auto found = m_held.constFind(text); found != m_held.cend())
            return *found;
        m_held.insert(text);
        return text;
    }
    void share(QString &text) { text = take(std::move(text)); }

private:
    QSet<QString> m_held;
};

} // namespace ostrel
