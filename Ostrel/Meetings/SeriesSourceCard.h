#pragma once

// The card a series source opens: the meeting's title, its date and the source's kind, the
// passage, the last failure and "Open source", which checks the source with the service before
// the window opens it. A thin widget over one SeriesSourceOpening.

#include <QtWidgets/QFrame>

#include <memory>

class QLabel;
class QTextBrowser;

namespace ostrel {

class DetailActionButton;
class SeriesSourceOpening;
struct SeriesSource;

class SeriesSourceCard : public QFrame {
    Q_OBJECT
public:
    explicit SeriesSourceCard(QWidget *parent = nullptr);

    void present(std::shared_ptr<SeriesSourceOpening> opening);
    const std::shared_ptr<SeriesSourceOpening> &opening() const { return m_opening; }

    DetailActionButton *openButton() const { return m_open; }
    QLabel *error() const { return m_error; }

    // Abbreviated month, day and year in the user's locale; empty when the source has no date.
    static QString dateText(const SeriesSource &source);

private:
    void render();

    std::shared_ptr<SeriesSourceOpening> m_opening;
    QMetaObject::Connection m_changed;
    QLabel *m_title = nullptr;
    QLabel *m_line = nullptr;
    QTextBrowser *m_passage = nullptr;
    QLabel *m_error = nullptr;
    DetailActionButton *m_open = nullptr;
};

} // namespace ostrel
