#pragma once

// A calendar source as the calendar settings show it: an expandable card with the provider's mark,
// the source's name, a line that describes it and an optional status line, controls of the
// caller's at the trailing end and a chevron; expanded, the caller's body below. The page that
// makes the card owns its expansion (the card asks through expansionRequested) and what the
// controls and the body do. Also the provider mark on its own and the card shown while this
// computer's calendars load.

#include "Ostrel/Design/SettingsControls.h"

#include <QtCore/QPointer>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ostrel {

// The 32-point tile of a provider: "google" a G, "microsoft" four squares, "link" a link symbol,
// anything else (case matters) the calendar symbol.
class CalendarProviderMark : public QWidget {
    Q_OBJECT
public:
    explicit CalendarProviderMark(const QString &provider, QWidget *parent = nullptr);
    QString provider() const { return m_provider; }
    // What the tile draws for a provider key.
    enum class Kind { google, microsoft, link, calendar };
    static Kind kind(const QString &provider);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_provider;
};

class CalendarSettingsSource : public SettingsGroup {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString subtitle;
        QString provider;
        bool failed = false;
        std::optional<QString> status;
    };
    // `actions` and `body` (either may be null) become the card's; the body shows while expanded.
    CalendarSettingsSource(const Content &content, QWidget *actions, QWidget *body, QWidget *parent = nullptr);

    void setContent(const Content &content);
    const Content &content() const { return m_content; }
    // The owner's state pushed in; the card never changes it by itself.
    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }
    // Narrower than 440 points: the body starts at the card's padding instead of under the title.
    bool compact() const { return m_compact; }
    QWidget *header() const { return m_header; }
    QLabel *statusLabel() const { return m_status; }
    QWidget *body() const { return m_body; }
    // The body's leading inset now (16, plus 44 when not compact).
    int bodyInset() const;
    QSize sizeHint() const override;

signals:
    // A click on the header (outside the controls) asks for the other state; Right and Left ask
    // for expanded and collapsed.
    void expansionRequested(bool expanded);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();

    Content m_content;
    bool m_expanded = false;
    bool m_compact = false;
    QWidget *m_header = nullptr;
    CalendarProviderMark *m_mark = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_chevron = nullptr;
    QPointer<QWidget> m_actions;
    QWidget *m_bodyHost = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QPointer<QWidget> m_body;
    bool m_headerHovered = false;
};

// The placeholder card while this computer's calendars are read: never expands, takes no clicks,
// and speaks only its loading text.
CalendarSettingsSource *makeCalendarSettingsSourceSkeleton(QWidget *parent = nullptr);

} // namespace ostrel
