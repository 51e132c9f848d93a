#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The text of the editor page's calls: "window.vesk.<name>(<arguments>)", each argument a script
// literal. Every string goes through jsonString, so no text from a note or the service can end
// a literal early or run as script.
namespace ostrel::EditorScript {

// A JSON string literal, quotes included, "/" written "\/" (so "</script>" stays inert); "" when
// the text cannot be written.
QString jsonString(const QString &text);
// Compact JSON of an array or object; `fallback` when it cannot be written.
QString json(const QJsonValue &value, const QString &fallback);
QString boolean(bool value);
QString integer(qint64 value);
// A double as the platform prints it: always with a fraction ("2000.0", "143.5").
QString number(double value);

QString call(const QString &function, const QStringList &arguments = {});
// "window.vesk?.<name>()": does nothing while the page has not set up its namespace.
QString optionalCall(const QString &function, const QStringList &arguments = {});

} // namespace ostrel::EditorScript
