#pragma once

// A long text of a record held as the UTF-8 bytes it came in: reading a list of records then
// copies these bytes once instead of converting them to UTF-16, which is paid only by the view
// that shows or edits the text (toString).

#include <QtCore/QAnyStringView>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QUtf8StringView>

#include <string_view>

namespace ostrel {

class Utf8Text {
public:
    Utf8Text() = default;
    Utf8Text(const QString &text) : m_utf8(text.toUtf8()) {}  // a text written here
    static Utf8Text fromUtf8(std::string_view bytes)            // bytes the reader has checked
    {
        Utf8Text text;
        if (!bytes.empty())
            text.m_utf8 = QByteArray(bytes.data(), qsizetype(bytes.size()));
        return text;
    }

    QString toString() const { return QString::fromUtf8(m_utf8); }
    const QByteArray &utf8() const { return m_utf8; }
    bool isEmpty() const { return m_utf8.isEmpty(); }

    // Exact, as QString's: canonical equivalence is the wire records' own equality.
    friend bool operator==(const Utf8Text &a, const Utf8Text &b) { return a.m_utf8 == b.m_utf8; }
    friend bool operator==(const Utf8Text &a, QStringView b)
    {
        return QAnyStringView::equal(QUtf8StringView(a.m_utf8), b);
    }
    friend bool operator==(const Utf8Text &a, const QString &b) { return a == QStringView(b); }

private:
    QByteArray m_utf8;
};

} // namespace ostrel
