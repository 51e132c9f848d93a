#include "Ostrel/Shell/SearchFields.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

AppSearchField::AppSearchField(QString prompt, QString identifier, QFont font, std::function<void()> onSubmit, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new AppTextField(this);
    column->addWidget(m_field);
    QLineEdit *edit = m_field->lineEdit();
    edit->setObjectName(identifier);
    edit->setPlaceholderText(prompt);
    edit->setAccessibleName(prompt);
    edit->setFont(font);
    edit->setMinimumHeight(24);
    // The chrome's own vertical inset for search fields, not a plain field's 6.
    m_field->setVerticalPadding(8);
    // The glass only decorates, drawn by the chrome 7 before the input (as the clear button 7
    // after it): a click on it focuses the input and it is not announced.
    // The clear button is a real button in the field (Tab reaches it, Space presses it), not one
    // of the line edit's icons, which take no focus.
    m_clear = new QAction(Strings::TextLookup::localizedText("Clear search"), this);
    m_clear->setObjectName(QStringLiteral("ostrel.search.clear"));
    m_clear->setVisible(false);
    m_clearButton = new SearchClearButton(m_field);
    m_clearButton->setObjectName(QStringLiteral("ostrel.search.clear"));
    m_clearButton->hide();
    m_field->setTrailingWidget(m_clearButton, 7);
    connect(m_clearButton, &QAbstractButton::clicked, m_clear, &QAction::trigger);
    connect(m_clear, &QAction::changed, this, [this] {
        if (m_clearButton->isVisibleTo(m_field) == m_clear->isVisible())
            return;
        m_clearButton->setVisible(m_clear->isVisible());
        m_field->setTrailingWidget(m_clearButton, 7);
    });
    paintIcons();
    // Drawn again in the other appearance: a light-mode glyph all but vanishes on a dark field.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &AppSearchField::paintIcons);
    connect(m_clear, &QAction::triggered, this, [edit] {
        edit->clear();
        edit->setFocus(Qt::OtherFocusReason);
    });
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
    connect(edit, &QLineEdit::returnPressed, this, [onSubmit = std::move(onSubmit)] {
        if (onSubmit)
            onSubmit();
    });
    m_field->setOnFocus([edit] { edit->setFocus(Qt::MouseFocusReason); });
}

void AppSearchField::paintIcons()
{
    // The icon contrast foreground (neutral ink, stronger with the contrast setting), as the
    // clear mark's neutral tone beside it.
    const QColor color = ContrastForeground::color(this, true);
    m_iconColor = color;
    m_field->setLeadingMark(Icons::pixmap(QStringLiteral("magnifyingglass"), 12, color, false, devicePixelRatioF()), 12, 7);
}

QAbstractButton *AppSearchField::clearButton() const
{
    return m_clearButton;
}

QLineEdit *AppSearchField::input() const
{
    return m_field->lineEdit();
}

QString AppSearchField::text() const
{
    return input()->text();
}

void AppSearchField::setText(const QString &text)
{
    if (input()->text() != text)
        input()->setText(text);
}

void AppSearchField::focusInput()
{
    input()->setFocus(Qt::OtherFocusReason);
}

SidebarSearchField::SidebarSearchField(QString prompt, QMargins insets, std::function<void()> onSubmit, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(insets);
    m_field = new AppSearchField(std::move(prompt), QStringLiteral("ostrel.search.input"), Typography::font(13, QFont::Normal),
                                 std::move(onSubmit), this);
    column->addWidget(m_field);
}

} // namespace ostrel

#include "moc_SearchFields.cpp"
