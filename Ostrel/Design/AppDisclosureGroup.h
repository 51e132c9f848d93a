#pragma once

// The application's expandable section: a header row (chevron and title) that a click, Space-free
// arrows or the keyboard focus reach, and content shown below it while expanded. One of five
// header layouts; the look comes from the contrast colours and the hover wash.

#include "Ostrel/Design/DynamicColor.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace ostrel {

enum class DisclosureHoverTreatment { row, fullWidthRow, label, settings, selection };

// The header button of a disclosure group.
class DisclosureHeader : public QAbstractButton {
    Q_OBJECT
public:
    DisclosureHeader(const QString &title, DisclosureHoverTreatment treatment, double inset, QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }
    void setSelectionAction(std::function<void()> action) { m_selectionAction = std::move(action); }
    // A section-header label: the icon before a semibold title, both in the label colour when
    // prominent, else in the secondary one.
    void setLabelIcon(const QString &icon, bool prominent);
    const QString &labelIcon() const { return m_icon; }
    bool prominent() const { return m_prominent; }
    // A view of the caller's in place of the painted title (after the chevron); the header stays
    // the one control: clicks pass through the label to it.
    void setCustomLabel(QWidget *label);
    QWidget *customLabel() const { return m_customLabel; }
    // A fill behind the whole header row.
    void setBackground(std::optional<DynamicColor> color);
    const std::optional<DynamicColor> &background() const { return m_background; }
    // The group's accessories beside the header: a trailing one pads a plain row 8 across; a
    // leading one tops the row, its chevron 10 lower.
    void setAccessories(bool leading, bool trailing);
    // Where the chevron is drawn.
    QRectF chevronRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The 6 % washes behind a header of `size`: the hover highlight on the label row, then the
    // focus background on the whole button (for every layout but `selection`, which rings).
    struct Wash {
        QRectF area;
        double radius = 0;
        friend bool operator==(const Wash &, const Wash &) = default;
    };
    static std::vector<Wash> washes(DisclosureHoverTreatment treatment, double inset, QSizeF size, bool hovered, bool focused,
                                    bool enabled);

signals:
    // The header asks to expand (true) or collapse (false): a click flips, the arrows set.
    void expansionRequested(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QMargins labelPadding() const;
    QRect customLabelRect() const;

    DisclosureHoverTreatment m_treatment;
    double m_inset;
    bool m_expanded = false;
    bool m_hovered = false;
    std::function<void()> m_selectionAction;
    QString m_icon;
    bool m_prominent = true;
    std::optional<DynamicColor> m_background;
    QWidget *m_customLabel = nullptr;
    bool m_leading = false;
    bool m_trailing = false;
};

class AppDisclosureGroup : public QWidget {
    Q_OBJECT
public:
    // `content` is reparented into the group and shown only while it is expanded.
    AppDisclosureGroup(const QString &title, QWidget *content, DisclosureHoverTreatment treatment = DisclosureHoverTreatment::row,
                       double headerInset = 0, QWidget *parent = nullptr);

    bool expanded() const { return m_header->expanded(); }
    // Sets the state without asking anyone (the owner of the state pushing it).
    void setExpanded(bool expanded);
    DisclosureHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    void setLeading(QWidget *view);
    void setTrailing(QWidget *view);
    void setCustomLabel(QWidget *label) { m_header->setCustomLabel(label); }
    // Space around the header row alone (the content keeps the group's full width).
    void setHeaderMargins(const QMargins &margins);
    void setSelectionAction(std::function<void()> action) { m_header->setSelectionAction(std::move(action)); }

signals:
    void expandedChanged(bool expanded);

private:
    DisclosureHeader *m_header;
    QWidget *m_content;
    QHBoxLayout *m_headerRow;
    QVBoxLayout *m_padded = nullptr;   // the settings card's content padding
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
};

} // namespace ostrel
