#pragma once

// The lines of a sidebar: an icon, a title and an optional trailing view, in the standard look or
// the organizer look of the pages' navigation sidebars; the clickable action row; the collection
// picker built from them; and the shared line heights of sidebar text.

#include "Ostrel/Design/RowChrome.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class SidebarSearchField;

namespace SidebarLineHeights {
// The default line height of the font, rounded up to a whole point; computed once.
int title();   // 14.5 medium
int row();     // 13 medium
int caption(); // 12 regular
} // namespace SidebarLineHeights

class SidebarIconRow : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        QString icon;
        std::optional<QColor> iconColor;    // none: the neutral tone
        QString title;
        std::optional<QColor> titleColor;   // none: the label colour (standard look)
        int titleLineLimit = 1;
        bool organizer = false;
        bool selected = false;
    };
    SidebarIconRow(Spec spec, QWidget *trailing, QWidget *parent = nullptr);
    void setSelected(bool selected);
    const Spec &spec() const { return m_spec; }
    QLabel *titleLabel() const { return m_title; }
    QColor iconColor() const;
    QColor titleColor() const;

private:
    void refresh();

    Spec m_spec;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
};

// A standard icon row on the row pill: hover and selection drawn as the pill, a click runs the action.
class SidebarActionRow : public RowPillWidget {
    Q_OBJECT
public:
    SidebarActionRow(QString icon, std::optional<QColor> iconColor, QString title, std::function<void()> action,
                     QWidget *trailing, QWidget *parent = nullptr);
    SidebarIconRow *row() const { return m_row; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SidebarIconRow *m_row = nullptr;
};

struct SidebarCollectionOption {
    QString id;
    QString title;
    QString icon;
    std::optional<qint64> count;
};

// Chooses one collection by typing and by keyboard. The caller owns the options, the current
// choice and what choosing does; the picker never changes the choice or closes itself.
class SidebarCollectionPicker : public QWidget {
    Q_OBJECT
public:
    SidebarCollectionPicker(QString title, std::vector<SidebarCollectionOption> items, std::optional<QString> selection,
                            std::function<void(const QString &id)> select, QWidget *parent = nullptr);

    // Every option whose title holds `query`, ignoring case and accents, in the given order.
    static std::vector<SidebarCollectionOption> filter(const std::vector<SidebarCollectionOption> &items, const QString &query);

    QString query() const;
    void setQuery(const QString &query);
    std::optional<QString> highlighted() const { return m_highlighted; }
    std::vector<SidebarCollectionOption> filtered() const { return filter(m_items, query()); }
    SidebarSearchField *searchField() const { return m_search; }
    QWidget *list() const { return m_list; }
    SidebarActionRow *rowFor(const QString &id) const;
    QLabel *emptyLabel() const { return m_empty; }

    static constexpr int kWidth = 340;
    static constexpr int kListMaxHeight = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Tells assistive technology which row the keyboard is on (while the list has the focus).
    void announceHighlight();
    void rebuildList();
    void setHighlighted(std::optional<QString> id);
    void revealHighlight(bool centred);

    std::vector<SidebarCollectionOption> m_items;
    std::optional<QString> m_selection;
    std::function<void(const QString &)> m_select;
    std::optional<QString> m_highlighted;
    bool m_appeared = false;
    SidebarSearchField *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_empty = nullptr;
    std::vector<SidebarActionRow *> m_rows;
};

} // namespace ostrel
