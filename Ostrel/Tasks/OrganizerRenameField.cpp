#include "Ostrel/Tasks/OrganizerRenameField.h"

#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Tasks/OrganizerRowRename.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {
constexpr int kSymbolSide = 15;
}

OrganizerRenameField::OrganizerRenameField(OrganizerRowRename *rename, Look look, QWidget *parent)
    : QWidget(parent), m_rename(rename), m_look(std::move(look))
{
    setObjectName(QStringLiteral("tasks.sidebar.rename"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(m_look.margins);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(kSymbolSide, kSymbolSide);
    line->addWidget(m_symbol);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("tasks.sidebar.rename.field"));
    const QString label = rename->kind() == OrganizerRowRename::Kind::list ? Strings::Tasks::listName() : Strings::App::tagName();
    m_field->setPlaceholderText(label);
    m_field->setAccessibleName(label);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setFont(Typography::font(13, m_look.selected ? QFont::DemiBold : QFont::Medium));
    m_field->installEventFilter(this);
    line->addWidget(m_field, 1);
    column->addLayout(line);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("tasks.sidebar.rename.error"));
    m_error->setWordWrap(true);
    m_error->setFont(Typography::font(11));
    m_error->hide();
    column->addWidget(m_error);

    connect(m_field, &QLineEdit::textEdited, rename, &OrganizerRowRename::edit);
    connect(rename, &OrganizerRowRename::changed, this, &OrganizerRenameField::render);
    paintSymbol();
    render();
}

void OrganizerRenameField::render()
{
    if (!m_rename)
        return;
    if (m_field->text() != m_rename->draft())
        m_field->setText(m_rename->draft());
    const bool enabled = !m_rename->saving();
    // A field that is put out of use while it has the keyboard would hand it to the next control
    // after the list: the list keeps it while the name is saved.
    if (!enabled && m_field->hasFocus())
        for (QWidget *up = parentWidget(); up; up = up->parentWidget())
            if (auto *list = qobject_cast<QAbstractItemView *>(up)) {
                list->setFocus(Qt::OtherFocusReason);
                break;
            }
    m_field->setEnabled(enabled);
    const bool hadError = m_error->isVisibleTo(this);
    m_error->setText(m_rename->error().value_or(QString()));
    m_error->setVisible(m_rename->error().has_value());
    if (hadError != m_rename->error().has_value())
        Q_EMIT heightChanged();
    if (m_focused != m_rename->focusRequest() && m_field->isEnabled()) {
        m_focused = m_rename->focusRequest();
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

void OrganizerRenameField::paintSymbol()
{
    const Appearance a = Environment::appearance(this);
    m_symbol->setPixmap(Icons::pixmap(m_look.symbol, kSymbolSide, m_look.symbolColor, true, devicePixelRatioF()));
    QPalette text = m_field->palette();
    QColor label = SystemColors::color(SystemColor::label, a);
    label.setAlphaF(label.alphaF() * (m_look.selected ? 1.0f : 0.85f));
    text.setColor(QPalette::Text, label);
    text.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(text);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, ColorTokens::readableSystemRed().resolve(a));
    m_error->setPalette(red);
}

void OrganizerRenameField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_symbol && m_field && m_error)
        paintSymbol();
}

bool OrganizerRenameField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || !m_rename)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_rename->commit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_rename->cancel();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Focus that goes to another window or a popup is not the field being left.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_rename->commit();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_OrganizerRenameField.cpp"
