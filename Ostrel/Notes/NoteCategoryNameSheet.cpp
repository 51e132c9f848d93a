/*
 * Runs a small dialog that checks a category name on each edit and hands it to the caller's Submit
 * coroutine. Every edit clears the last failure and calls render(), which works out the message
 * and the button's state from the field, the known categories and the stored failure. save()
 * repeats the checks, marks the sheet busy and starts submitName(), which either accepts the
 * dialog or stores the failure and renders again. The field stays editable meanwhile, so a result
 * is matched against the text it was sent for.
 */
#include "Ostrel/Notes/NoteCategoryNameSheet.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// The form in which typed names are compared with a category's key: normalized, then lower case,
// so names that differ just in letter case collide.
QString typedKey(const QString &name)
{
    return NoteCategoryName::normalized(name).toLower();
}

} // namespace

NoteCategoryNameSheet::NoteCategoryNameSheet(std::optional<NoteCategoryOut> category, std::vector<NoteCategoryOut> categories,
                                             Submit submit, QWidget *parent)
    : QDialog(parent)
    , m_category(std::move(category))
    , m_categories(std::move(categories))
    , m_submit(std::move(submit))
{
    setObjectName(QStringLiteral("ostrel.note-categories.name-sheet"));
    setFixedWidth(370);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    const QString titleText = m_category ? Strings::Categories::renameCategory() : Strings::Categories::newCategory();
    // The title names the dialog and the placeholder the field, for a screen reader.
    setWindowTitle(titleText);
    auto *title = new QLabel(titleText, this);
    title->setFont(Typography::font(15, QFont::DemiBold));
    stack->addWidget(title);

    m_field = new AppTextField(this);
    m_field->setObjectName(QStringLiteral("ostrel.note-categories.name"));
    m_field->setMinimumFieldHeight(36);
    m_field->setShowsFocusOutline(true);
    m_field->lineEdit()->setPlaceholderText(Strings::Categories::categoryName());
    m_field->lineEdit()->setAccessibleName(Strings::Categories::categoryName());
    // Filled before textChanged is connected below: that handler calls render(), which uses
    // m_message and m_primary, and neither exists yet at this point.
    m_field->lineEdit()->setText(m_category ? m_category->name : QString());
    stack->addWidget(m_field);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("ostrel.note-categories.name-message"));
    m_message->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    m_message->setWordWrap(true);
    m_message->setMinimumHeight(36);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden while it says nothing, so that assistive tools skip it; its room stays.
    QSizePolicy messagePolicy = m_message->sizePolicy();
    messagePolicy.setRetainSizeWhenHidden(true);
    m_message->setSizePolicy(messagePolicy);
    stack->addWidget(m_message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new DialogActionButton(Strings::App::cancel(), ButtonRole::cancel, this);
    cancel->setAction([this] { reject(); });
    buttons->addWidget(cancel);
    m_primary = new DialogActionButton(m_category ? Strings::App::save() : Strings::Categories::createCategory(), ButtonRole::none, this);
    m_primary->setObjectName(QStringLiteral("ostrel.note-categories.name-save"));
    m_primary->setPrimary(true);
    m_primary->setAction([this] { save(); });
    buttons->addWidget(m_primary);
    stack->addLayout(buttons);
    applyDialogChrome(this);
    keepSheetToContent(this);

    connect(m_field->lineEdit(), &QLineEdit::textChanged, this, [this] {
        // A new name: the last failure and the service's refusal were about another one.
        m_error.reset();
        m_rejectedDuplicateKey.reset();
        render();
    });
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, &NoteCategoryNameSheet::save);
    // Focus is asked for from the event loop, after the constructor has returned; with the field
    // as the timer's context, the call is dropped if the sheet is gone by then.
    QTimer::singleShot(0, m_field->lineEdit(), qOverload<>(&QWidget::setFocus));
    render();
}

QLineEdit *NoteCategoryNameSheet::nameField() const
{
    return m_field->lineEdit();
}

std::optional<QString> NoteCategoryNameSheet::duplicateName() const
{
    const QString name = m_field->lineEdit()->text();
    const QString key = typedKey(name);
    for (const NoteCategoryOut &other : m_categories) {
        // The category being renamed is left out, otherwise its own key would block it: "Work"
        // could not become "work", and the unchanged name would count as a duplicate.
        if (m_category && other.id == m_category->id)
            continue;
        if (other.key == key)
            return other.name;
    }
    // The service may know a category that is missing from m_categories. There is then no stored
    // name to quote, so the typed one is returned in its normalized form.
    if (m_rejectedDuplicateKey && *m_rejectedDuplicateKey == key)
        return NoteCategoryName::normalized(name);
    return std::nullopt;
}

std::optional<QString> NoteCategoryNameSheet::validationMessage() const
{
    if (const auto duplicate = duplicateName())
        return Strings::Categories::duplicateCategoryNameText(*duplicate);
    const QString name = m_field->lineEdit()->text();
    // An empty field gets no message, so a new sheet does not open with a complaint; the text
    // appears once something unusable is typed.
    if (!NoteCategoryName::normalized(name).isEmpty() && !NoteCategoryName::isValid(name))
        return Strings::Categories::enterACategoryNameWith();
    return std::nullopt;
}

void NoteCategoryNameSheet::save()
{
    const QString name = m_field->lineEdit()->text();
    // Return in the field comes here directly, past the disabled button, so the button's
    // conditions are tested again.
    if (m_busy || !NoteCategoryName::isValid(name) || duplicateName())
        return;
    // Set before the submission starts, because that may finish without ever suspending and clear
    // the flag itself; setting it afterwards would leave the sheet busy for good.
    m_busy = true;
    render();
    submitName(name);
}

// The name is taken by value, so the coroutine keeps its own copy to compare with the field after
// the wait.
QCoro::Task<> NoteCategoryNameSheet::submitName(QString name)
{
    // The sheet can be destroyed during the wait. The failure is kept aside so that one test of
    // this pointer, before any member is touched, covers both outcomes.
    QPointer<NoteCategoryNameSheet> self(this);
    std::exception_ptr failure;
    try {
        co_await m_submit(name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        accept();
        m_busy = false;
        co_return;
    }
    // Typed on meanwhile: the failure was about a name no longer there.
    if (m_field->lineEdit()->text() == name) {
        // Rethrown to sort it by type. A duplicate is stored as a key, not as an error:
        // duplicateName() then reports it, which shows the duplicate text and keeps the button off
        // until an edit. Any other failure leaves the button on, so the same name can be sent
        // again.
        try {
            std::rethrow_exception(failure);
        } catch (const NoteCategoryStore::CategoryError &e) {
            if (e.kind() == NoteCategoryStore::CategoryError::duplicate)
                m_rejectedDuplicateKey = typedKey(name);
            else
                m_error = FriendlyError::message(failure);
        } catch (...) {
            m_error = FriendlyError::message(failure);
        }
    }
    // Cleared before render(), which reads it to enable the button.
    m_busy = false;
    render();
}

void NoteCategoryNameSheet::render()
{
    // Validation goes before a stored error, so one message shows at a time: a duplicate first,
    // then an unusable name, then the last failure.
    const std::optional<QString> validation = validationMessage();
    const QString name = m_field->lineEdit()->text();
    const Appearance appearance = AppearanceMonitor::shared().current();
    QColor colour = SystemColors::color(SystemColor::label, appearance);
    QString text = QStringLiteral(" ");
    if (validation) {
        text = *validation;
        colour.setAlphaF(0.7f);
    } else if (m_error) {
        text = *m_error;
        colour = SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::red));
    } else {
        colour.setAlphaF(0.7f);
    }
    m_message->setText(text);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_message->setPalette(palette);
    m_message->setAccessibleName(validation || m_error ? text : QString());
    m_message->setVisible(validation || m_error);
    // The same three conditions as in save(); change them together, or the button and Return will
    // disagree.
    m_primary->setEnabled(!m_busy && NoteCategoryName::isValid(name) && !duplicateName());
}

} // namespace ostrel

#include "moc_NoteCategoryNameSheet.cpp"
