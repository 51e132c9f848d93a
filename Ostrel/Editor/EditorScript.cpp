#include "Ostrel/Editor/EditorScript.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <cmath>

namespace ostrel::EditorScript {

QString jsonString(const QString &text)
{
    // QJsonDocument cannot write a top-level string: write a one-element array and strip it.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    if (array.size() < 4)
        return QStringLiteral("\"\"");
    QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    literal.replace(QLatin1Char('/'), QLatin1String("\\/"));
    // Line and paragraph separators end a line inside a script literal in older engines.
    literal.replace(QChar(0x2028), QLatin1String("\\u2028"));
    literal.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return literal;
}

QString json(const QJsonValue &value, const QString &fallback)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)).replace(QLatin1Char('/'), QLatin1String("\\/"));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)).replace(QLatin1Char('/'), QLatin1String("\\/"));
    return fallback;
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString integer(qint64 value)
{
    return QString::number(value);
}

QString number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    QString text = QString::number(value, 'g', 17);
    // Shortest form that reads back the same.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    if (text.contains(QLatin1Char('e')))
        text = QString::number(value, 'f', 1);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString call(const QString &function, const QStringList &arguments)
{
    return QStringLiteral("window.vesk.") + function + QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString optionalCall(const QString &function, const QStringList &arguments)
{
    return QStringLiteral("window.vesk?.") + function + QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace ostrel::EditorScript
