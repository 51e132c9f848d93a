#pragma once

// One row of a series answer's "Sources": a calendar symbol, the meeting's date, the kind of the
// source and a chevron, on one line. A button that names the meeting, its date and the kind to
// assistive technology; a click, Space or Return opens the source's card.

#include "OstrelKit/Meetings/SeriesSourceOpening.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

class QLabel;

namespace ostrel {

class SeriesSourceRow : public QAbstractButton {
    Q_OBJECT
public:
    SeriesSourceRow(const SeriesSourceOpening &opening, QWidget *parent = nullptr);

    // The source the row shows; its state lives on when the row is made again.
    const SeriesSourceOpening *opening() const { return m_opening.data(); }
    QLabel *dateLabel() const { return m_date; }
    QLabel *kindLabel() const { return m_kind; }
    // The calendar and the chevron symbols.
    QLabel *calendarSymbol() const { return m_calendar; }
    QLabel *chevronSymbol() const { return m_chevron; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kSymbolSize = 11;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintSymbols();

    QPointer<const SeriesSourceOpening> m_opening;
    QLabel *m_calendar = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_chevron = nullptr;
};

} // namespace ostrel
