#pragma once

// Marks one view of a settings page as the place of a destination: the window scrolls to it, the
// window learns from it that the destination is laid out, and while a reveal names it, it shows a
// rounded accent highlight (`padding` beyond the view) and takes the accessibility focus.

#include "OstrelKit/Settings/SettingsCatalog.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>

namespace ostrel {

class SettingsAnchor : public QWidget {
    Q_OBJECT
public:
    // The anchor is an overlay on the nearest parent of `target` with room for its highlight; it
    // takes no clicks.
    static SettingsAnchor *mark(QWidget *target, SettingsDestination destination, bool paintsHighlight, double padding);
    // A page's header: the scroll target and report of the page's own destination only. It draws
    // nothing and takes no accessibility focus: the sidebar's row does.
    static SettingsAnchor *markPageHeader(QWidget *target, SettingsDestination destination);
    // Every anchor of a view below `root` (or of `root` itself), in tree order.
    static QList<SettingsAnchor *> anchors(const QWidget *root);
    // The destinations whose anchored views are laid out (shown) below `root`.
    static QSet<SettingsDestination> mounted(const QWidget *root);
    ~SettingsAnchor() override;

    SettingsDestination destination() const { return m_destination; }
    QWidget *target() const { return m_target; }
    bool highlighted() const { return m_highlighted; }
    double highlightOpacity() const { return m_opacity; }
    bool paintsHighlight() const { return m_paints; }
    // The fade of the highlight after its reveal ended.
    const QVariantAnimation &fade() const { return m_fade; }
    // The fill, a sibling stacked under the view so the view draws over it.
    QWidget *fillPlate() const { return m_plate; }

    // The window's current reveal; the anchor lights up when it names its destination, and fades
    // (0.6 seconds, none with reduce motion) when it ends.
    void applyReveal(const std::optional<SettingsRevealRequest> &reveal, bool reduceMotion);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsAnchor(QWidget *target, SettingsDestination destination, bool paintsHighlight, double padding);
    void follow();
    void refresh();
    QRectF shape(const QWidget *on) const;

    QPointer<QWidget> m_target;
    SettingsDestination m_destination;
    bool m_paints;
    bool m_takesFocus = true;
    double m_padding;
    bool m_highlighted = false;
    std::optional<QUuid> m_focusedRequest;
    double m_opacity = 0;
    QVariantAnimation m_fade;
    QPointer<QWidget> m_plate;
    // The parents between the view and the widget the highlight lies on.
    QList<QPointer<QWidget>> m_between;
};

} // namespace ostrel

Q_DECLARE_METATYPE(ostrel::SettingsDestination)
