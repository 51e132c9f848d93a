#pragma once

// One source cited by a series answer, as its row and card hold it: the kind's title, the date,
// and the opening, which first asks the service whether the source still exists unchanged and
// opens the service's copy, never the archived one. A result that arrives for another account,
// or after the conversation closed, is dropped. Main thread; QtCore only.

#include "OstrelKit/Models/SeriesSource.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class SeriesSourceOpening : public QObject {
    Q_OBJECT
public:
    struct Ports {
        std::function<QCoro::Task<SeriesSource>(QString seriesID, SeriesSource source)> verify;
        std::function<std::optional<QString>()> accountUserID;
        std::function<bool()> isSignedIn;
        std::function<void(const SeriesSource &current)> open;
    };

    SeriesSourceOpening(QString seriesID, SeriesSource source, Ports ports, QObject *parent = nullptr);

    static QString kindTitle(SeriesSource::Kind kind);
    // The failure's message: changed (409), gone (404), otherwise the connection text.
    static QString failureText(const std::exception_ptr &error);

    const QString &seriesID() const { return m_seriesID; }
    const SeriesSource &source() const { return m_source; }
    std::optional<Date> date() const { return parseISODate(m_source.startedAt); }
    // "<title>, <date>, <kind>", the date part empty when the source has none.
    QString accessibilityLabel(const QString &dateText) const;
    QString accessibilityID() const { return QStringLiteral("meeting.chat.series-source.") + m_source.sourceID; }

    bool showing() const { return m_showing; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }

    void show();
    void close();
    void open();
    // The conversation closed: the card closes and a running request is forgotten.
    void setPresentationActive(bool active);
    // The row left the screen: a running request is forgotten and the button is idle again; the
    // card stays as it is.
    void cancelRequest();

signals:
    void changed();

private:
    QCoro::Task<void> run(std::uint64_t generation, std::optional<QString> account);

    const QString m_seriesID;
    const SeriesSource m_source;
    const Ports m_ports;
    bool m_showing = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::uint64_t m_generation = 0;
};

} // namespace ostrel
