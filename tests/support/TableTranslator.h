#pragma once

// A translation table in memory for the program's catalogue texts, installed for the life of the
// object: a test's way to see that a text reaches the person through the catalogue.

#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QTranslator>

namespace ostrel::test {

class TableTranslator : public QTranslator {
public:
    explicit TableTranslator(QHash<QByteArray, QString> table) : m_table(std::move(table)) { QCoreApplication::installTranslator(this); }
    ~TableTranslator() override { QCoreApplication::removeTranslator(this); }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return qstrcmp(context, Strings::TextLookup::kContext) == 0 ? m_table.value(QByteArray(sourceText)) : QString();
    }
    bool isEmpty() const override { return false; }

private:
    QHash<QByteArray, QString> m_table;
};

} // namespace ostrel::test
