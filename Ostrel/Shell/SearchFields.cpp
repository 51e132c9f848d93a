#include "Ostrel/Shell/SearchFields.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QToolButton>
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
    // The glass only decorates: it takes no clicks and is not announced.
    m_glass = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_glass->setEnabled(false);
    m_clear = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    paintIcons();
    // Drawn again in the other appearance: a light-mode glyph all but vanishes on a dark field.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &AppSearchField::paintIcons);
    m_clear->setObjectName(QStringLiteral("ostrel.search.clear"));
    // The action's text names its button for assistive technology.
    m_clear->setText(Strings::TextLookup::localizedText("Clear search"));
    m_clear->setToolTip(Strings::TextLookup::localizedText("Clear search"));
    for (QToolButton *button : edit->findChildren<QToolButton *>())
        if (button->defaultAction() == m_glass)
            DesignAccessibility::setDecorative(button);
    m_clear->setVisible(false);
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
    const QColor color = SystemColors::color(SystemColor::secondaryLabel, AppearanceMonitor::shared().current());
    m_iconColor = color;
    m_glass->setIcon(QIcon(Icons::pixmap(QStringLiteral("magnifyingglass"), 12, color, false, devicePixelRatioF())));
    m_clear->setIcon(QIcon(Icons::pixmap(QStringLiteral("xmark"), 12, color, false, devicePixelRatioF())));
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
