#include "Ostrel/Design/RebuiltFocus.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace ostrel {

namespace {

// Shown, or to be shown with `top`: new widgets wait for their layout to show them, so only
// those hidden on purpose are left out.
bool shownWith(const QWidget *w, const QWidget *top)
{
    for (; w && w != top; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return w == top;
}

} // namespace

RebuiltFocus::RebuiltFocus(const QWidget *old)
{
    QWidget *focus = old && old->window() ? old->window()->focusWidget() : nullptr;
    if (old && focus && (focus == old || old->isAncestorOf(focus)))
        m_name = focus->objectName();
}

bool RebuiltFocus::restore(QWidget *made) const
{
    if (m_name.isEmpty() || !made)
        return false;
    for (QWidget *w : made->findChildren<QWidget *>(m_name)) {
        if (shownWith(w, made) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            // A hidden widget takes no focus: one its layout has yet to show takes it on the turn
            // that shows it.
            if (w->isVisible())
                w->setFocus(Qt::OtherFocusReason);
            else
                QTimer::singleShot(0, w, [w] {
                    if (w->isVisible())
                        w->setFocus(Qt::OtherFocusReason);
                });
            return true;
        }
    }
    return false;
}

} // namespace ostrel
