/*
 * Builds the vocabulary settings page and carries out its actions. Handlers change the stores or
 * the page's own state, such as `m_draft` and `m_edits`; `queueBuild` then schedules `build`,
 * which passes a snapshot through `VocabularyPane::spec` and replaces the whole content widget.
 * Store work runs in coroutines holding guarded pointers, since the page or the store may be gone
 * when they resume. An import gathers names, turns them into candidates and opens a sheet through
 * `present`, whose answer comes back to `addImported` or `cancelImport`.
 */
#include "Ostrel/Vocabulary/VocabularySettingsForm.h"

#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RebuiltFocus.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SettingsAnchor.h"
#include "Ostrel/Design/SettingsPages.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Window/SettingsWindowModel.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Vocabulary/VocabImportSheet.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "OstrelKit/Vocabulary/VocabStore.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace ostrel {

using Strings::TextLookup;

namespace {

QString vocabText(const char *key) { return TextLookup::localizedText(key); }

QFont vocabCaptionFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }

// A row's symbol in the contrast-aware icon colour, drawn again when the appearance changes.
class VocabSymbol : public QLabel {
public:
    VocabSymbol(const QString &symbol, int pointSize, Qt::Alignment alignment, QWidget *parent)
        : QLabel(parent), m_symbol(symbol), m_pointSize(pointSize)
    {
        setObjectName(QStringLiteral("ostrel.vocabulary.symbol"));
        setFixedWidth(16);
        setAlignment(alignment | Qt::AlignVCenter);
        // The row's text says what it is; its symbol is not read out.
        DesignAccessibility::setDecorative(this);
        connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &VocabSymbol::render);
        render();
    }

private:
    // A pixmap has its colours baked in, so it must be drawn anew for each appearance; the
    // constructor calls this once because no signal announces the current one.
    void render()
    {
        setPixmap(ContrastIcon::rendered(
            Icons::pixmap(m_symbol, m_pointSize + 2, ContrastForeground::color(this, true), false, devicePixelRatioF()), this));
    }
    QString m_symbol;
    int m_pointSize;
};

QLabel *vocabIcon(const QString &symbol, int pointSize, QWidget *parent, Qt::Alignment alignment = Qt::AlignHCenter)
{
    return new VocabSymbol(symbol, pointSize, alignment, parent);
}

// A row that hands a click anywhere on it to its field.
class FocusRow : public QWidget {
public:
    FocusRow(QWidget *parent) : QWidget(parent) {}
    // Set once the field exists, which needs this row as its parent first; until then a click does
    // nothing special.
    QLineEdit *field = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (field && field->isEnabled())
            field->setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }
};

// The add row's inline "Add": borderless with a hover fill, its text in the label colour while
// there is something to add and in the tertiary label colour otherwise.
class InlineAddButton : public StyledButton {
public:
    InlineAddButton(const QString &title, QWidget *parent) : StyledButton(parent)
    {
        setLook(InlineActionStyle{6, true});
        m_titleFont = Typography::font(13.5, QFont::Medium);
        m_titleInset = 8;
        m_fixedHeight = QFontMetricsF(m_titleFont).height() + 2 * 4;
        setTitle(title);
        setAccessibleName(title);
        // Makes Qt repaint the button when the pointer enters or leaves, which the hover fill
        // depends on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Reads the enabled state at each call, so `setEnabled` is all a caller needs to switch
    // between the two colours.
    std::optional<QColor> labelColor(const ButtonSpec &) const override
    {
        return SystemColors::color(isEnabled() ? SystemColor::label : SystemColor::tertiaryLabel, Environment::appearance(this));
    }
};

// The field has no label beside it, so the placeholder also serves as its accessible name; term
// rows replace that name with their own.
QLineEdit *vocabPlainField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Only the fill is set, so the text keeps following the appearance (a style sheet would fix
    // the palette of the moment it was polished).
    QPalette clear;
    clear.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(clear);
    return field;
}

} // namespace

// A null `store` or `ledger` selects the shared one. The page builds at once rather than queueing,
// so `m_spec` holds real values before `showEvent` compares against it.
VocabularySettingsForm::VocabularySettingsForm(VocabStore *store, VocabCorrectionStore *ledger, QWidget *parent)
    : SettingsForm(parent), m_store(store ? store : &VocabStore::shared()), m_ledger(ledger ? ledger : &VocabCorrectionStore::shared()),
      m_sources(desktopSources()), m_contactsAccess(ContactsImport::access())
{
    setObjectName(QStringLiteral("ostrel.settings.vocabulary-page"));
    connect(m_store, &VocabStore::changed, this, &VocabularySettingsForm::queueBuild);
    connect(m_ledger, &VocabCorrectionStore::changed, this, &VocabularySettingsForm::queueBuild);
    // A permission changed elsewhere shows as soon as the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshContactsAccess();
    });
    applySettingsControlStyle(this);
    build();
}

// Runs for each showing, including a restore from minimised, since the event's origin is not
// tested: the calendar state is compared with the last build, the old status is dropped and the
// vocabulary is loaded again.
void VocabularySettingsForm::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    // The calendars may have been switched on or off while the page was away.
    const bool calendars = m_sources.canReadCalendars && m_sources.canReadCalendars();
    if (calendars != m_spec.import.inviteesEnabled)
        queueBuild();
    if (!m_store)
        return;
    // No message from an earlier visit.
    m_store->setStatus(std::nullopt);
    m_appearanceLoad.cancel();
    // A fresh source for this load, so the cancellation just made for the previous one does not
    // reach the new token.
    m_appearanceLoad = CancellationSource();
    // The coroutine takes its values as parameters, not captures: parameters are copied into its
    // frame, while captures would die with this temporary lambda at its first suspension. The
    // other store calls in this class follow the same pattern.
    [](QPointer<VocabStore> store, CancellationToken cancellation) -> QCoro::Task<void> {
        if (store)
            co_await store->load(std::move(cancellation));
    }(m_store, m_appearanceLoad.token());
}

void VocabularySettingsForm::hideEvent(QHideEvent *event)
{
    SettingsForm::hideEvent(event);
    // Left (another page, the window closed), not minimised: its load's answer is not this page's.
    if (!event->spontaneous())
        m_appearanceLoad.cancel();
}

// A virtual call made from a base destructor no longer reaches this class's `hideEvent`, so a page
// destroyed while visible has to cancel its load here.
VocabularySettingsForm::~VocabularySettingsForm()
{
    m_appearanceLoad.cancel();
}

// Merges the changes of one event-loop turn into one build. The delay matters too: `build` deletes
// the buttons and fields whose signal handlers call this, so it must not run inside them. With
// `this` as the timer's context, a destroyed page gets no late build.
void VocabularySettingsForm::queueBuild()
{
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before building, so a change signalled during the build queues another one
        // instead of being lost.
        m_buildQueued = false;
        build();
    });
}

// The order matters: the spec is computed, the focus is noted while the old widgets still exist,
// then they are deleted, rebuilt and given the focus back.
void VocabularySettingsForm::build()
{
    // Either store can be destroyed before the page; the widgets of the last build then stay as
    // they are.
    if (!m_store || !m_ledger)
        return;
    VocabularyPaneInput input;
    input.terms = &m_store->terms();
    input.loading = m_store->loading();
    input.loadFailure = m_store->loadFailure();
    input.status = m_store->status();
    input.ledger = &m_ledger->ledger();
    input.draft = m_draft;
    input.adding = m_adding;
    // The spec's term rows may point into this map, and typing changes it without a rebuild, so
    // those rows are to be read within this call and not kept for later.
    input.edits = &m_edits;
    input.canReadCalendars = m_sources.canReadCalendars && m_sources.canReadCalendars();
    input.contactsAccess = m_contactsAccess;
    input.readingContacts = m_readingContacts;
    input.importFailure = m_importFailure;
    m_spec = VocabularyPane::spec(input);

    // Where the keyboard was, so the new widgets can take it back.
    QString focusedTerm;
    bool addFocused = false;
    // The window remembers its focus widget even while it is inactive, so a rebuild in the
    // background keeps the keyboard's place too.
    if (QWidget *focus = window()->focusWidget(); focus && isAncestorOf(focus)) {
        addFocused = focus == m_addField;
        // Empty for widgets without the property, which sends them to the lookup by name further
        // down.
        focusedTerm = focus->property("termID").toString();
    }

    // A button (the imports', a suggestion's) is found again by its name; one that is off for a
    // while (a read of the contacts, its file dialog) gets the keyboard back once it is on again.
    const RebuiltFocus noted(m_content);
    // The user has moved on to something outside the page, so a remembered button must not pull
    // the keyboard back.
    if (QWidget *elsewhere = window()->focusWidget(); elsewhere && !isAncestorOf(elsewhere))
        m_focusAfterBuild.clear();
    const RebuiltFocus focusedControl(noted.name().isEmpty() ? m_focusAfterBuild : noted.name());
    // Deletes at once, taking every child along, so the pointer to the add field is cleared with
    // it. On the first build there is nothing to delete.
    delete m_content;
    m_addField = nullptr;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);
    column->addWidget(buildAddSection());
    if (!m_spec.suggestions.empty())
        column->addWidget(buildSuggestions());
    if (m_spec.loadFailure)
        column->addWidget(buildLoadFailure());
    if (QWidget *terms = buildTerms())
        column->addWidget(terms);
    column->addWidget(buildImport());
    column->addStretch(1);
    add(m_content);
    m_content->show();

    if (addFocused) {
        m_addField->setFocus(Qt::OtherFocusReason);
    } else if (!focusedTerm.isEmpty()) {
        // The fields are all new, so the match is by term id. If that term has been removed no
        // field matches, and the focus is left alone.
        for (QLineEdit *field : m_content->findChildren<QLineEdit *>())
            if (field->property("termID").toString() == focusedTerm)
                field->setFocus(Qt::OtherFocusReason);
    } else if (focusedControl.restore(m_content)) {
        m_focusAfterBuild.clear();
    } else {
        // Kept for the next build. Pressing the contacts button shows why: it is off in the build
        // that starts the read, and the build after the read can give it the keyboard again.
        m_focusAfterBuild = focusedControl.name();
    }
}

QWidget *VocabularySettingsForm::buildAddSection()
{
    auto *section = new SettingsSection(std::nullopt, m_content);
    auto *group = new SettingsGroup(section);
    QWidget *content = group->addContent();
    auto *row = new FocusRow(content);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(6, 7, 6, 7);
    h->setSpacing(8);
    h->addWidget(vocabIcon(QStringLiteral("plus"), 13, row, Qt::AlignLeft));
    m_addField = vocabPlainField(vocabText("Add a name, acronym, or term"), row);
    m_addField->setObjectName(QStringLiteral("ostrel.vocabulary.add-field"));
    // `setText` does not emit `textEdited`, so filling the field from the draft does not come back
    // as typing.
    m_addField->setText(m_draft);
    row->field = m_addField;
    h->addWidget(m_addField, 1);
    auto *add = new InlineAddButton(vocabText("Add"), row);
    add->setObjectName(QStringLiteral("ostrel.vocabulary.add"));
    add->setEnabled(m_spec.canAdd);
    h->addWidget(add);
    content->layout()->addWidget(row);
    // Typing updates the button directly, because a rebuild would replace the field under the
    // user's hands. The condition repeats the one for `canAdd` in `VocabularyPane::spec`, and the
    // two must stay in step.
    connect(m_addField, &QLineEdit::textEdited, this, [this, add](const QString &typed) {
        m_draft = typed;
        add->setEnabled(!m_adding && !VocabTerms::clean(typed).isEmpty());
    });
    connect(m_addField, &QLineEdit::returnPressed, this, &VocabularySettingsForm::addDraft);
    connect(add, &QAbstractButton::clicked, this, &VocabularySettingsForm::addDraft);
    section->add(group);
    if (m_spec.status) {
        auto *status = new QLabel(*m_spec.status, section);
        status->setObjectName(QStringLiteral("ostrel.vocabulary.status"));
        status->setFont(vocabCaptionFont());
        status->setWordWrap(true);
        section->add(status);
    }
    return section;
}

QWidget *VocabularySettingsForm::buildSuggestions()
{
    auto *section = new SettingsSection(vocabText("Suggested from your edits"), m_content);
    auto *caption = new QLabel(vocabText("Words you\u2019ve corrected more than once. Add the spellings you want Ostrel to use."), section);
    caption->setFont(vocabCaptionFont());
    caption->setWordWrap(true);
    section->add(caption);
    auto *group = new SettingsGroup(section);
    QWidget *content = group->addContent();
    for (const VocabularyPaneSpec::SuggestionRow &s : m_spec.suggestions) {
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("ostrel.vocabulary.suggestion"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(vocabIcon(QStringLiteral("sparkles"), 12, row), 0, Qt::AlignTop);
        auto *texts = new QWidget(row);
        auto *v = new QVBoxLayout(texts);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        // A copy, because the row points into the ledger, which may have changed by the time a
        // button is clicked; the handlers capture this string.
        const QString term = *s.term;
        v->addWidget(new QLabel(term, texts));
        auto *detail = new QLabel(s.detail.toString(), texts);
        detail->setFont(vocabCaptionFont());
        detail->setWordWrap(true);
        v->addWidget(detail);
        h->addWidget(texts, 1);
        auto *accept = new SettingsButton(vocabText("Add"), false, 0, row);
        // The same two button titles repeat in each row, so the term is what tells them apart for
        // a screen reader.
        accept->setAccessibleDescription(term);
        accept->setObjectName(QStringLiteral("ostrel.vocabulary.suggestion-add"));
        auto *reject = new SettingsButton(vocabText("Not a term"), false, 0, row);
        reject->setAccessibleDescription(term);
        reject->setObjectName(QStringLiteral("ostrel.vocabulary.suggestion-dismiss"));
        h->addWidget(accept);
        h->addWidget(reject);
        connect(accept, &QAbstractButton::clicked, this, [this, term] { acceptSuggestion(term); });
        connect(reject, &QAbstractButton::clicked, this, [this, term] { dismissSuggestion(term); });
        content->layout()->addWidget(row);
    }
    section->add(group);
    return section;
}

// Needs `loadFailure` to be set, as it is read without a test; `build` checks it before calling.
QWidget *VocabularySettingsForm::buildLoadFailure()
{
    auto *section = new SettingsSection(std::nullopt, m_content);
    auto *state = new QuietStateView({vocabText("Couldn't load your vocabulary"), *m_spec.loadFailure}, QStringLiteral("wifi.exclamationmark"),
                                     QuietStateView::Placement::compact, false, section);
    state->setObjectName(QStringLiteral("ostrel.vocabulary.load-failure"));
    auto *retry = new QuietActionButton(vocabText("Try again"), std::nullopt, ActionTone::neutral);
    retry->setObjectName(QStringLiteral("ostrel.vocabulary.retry"));
    connect(retry, &QAbstractButton::clicked, this, &VocabularySettingsForm::retryLoad);
    state->addAction(retry);
    section->add(state);
    return section;
}

// Returns null when the load failure stands in for the list, and `build` then adds nothing, which
// avoids an empty gap in the column.
QWidget *VocabularySettingsForm::buildTerms()
{
    using Form = VocabularyPaneSpec::TermsForm;
    if (m_spec.termsForm == Form::nothing)
        return nullptr;
    auto *holder = new QWidget(m_content);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);
    // Loading and empty share one view and differ in text, symbol and the flag passed to it;
    // reaching this point means there are no sections to draw.
    if (m_spec.termsForm != Form::kinds) {
        auto *section = new SettingsSection(std::nullopt, holder);
        const bool loading = m_spec.termsForm == Form::loading;
        auto *state = new QuietStateView(loading ? QuietStateContent{vocabText("Loading vocabulary\u2026"), QString()}
                                                 : QuietStateContent{vocabText("Help Ostrel get the names right"),
                                                                     vocabText("Add names, acronyms, or terms your meetings use.")},
                                         loading ? QStringLiteral("doc.text") : QStringLiteral("text.book.closed"),
                                         QuietStateView::Placement::compact, loading, section);
        state->setObjectName(loading ? QStringLiteral("ostrel.vocabulary.loading") : QStringLiteral("ostrel.vocabulary.empty"));
        section->add(state);
        column->addWidget(section);
        return holder;
    }
    for (const VocabularyPaneSpec::KindSection &kind : m_spec.sections) {
        auto *section = new SettingsSection(kind.title, holder);
        auto *group = new SettingsGroup(section);
        bool first = true;
        for (const VocabularyPaneSpec::TermRow &row : kind.rows) {
            // The divider goes before each row except the first, so three rows get two and none
            // trails at the end.
            if (!first)
                group->addDivider();
            first = false;
            auto *line = new FocusRow(group);
            line->setObjectName(QStringLiteral("ostrel.vocabulary.term-row"));
            line->setMinimumHeight(58);
            auto *h = new QHBoxLayout(line);
            h->setContentsMargins(16, 12, 16, 12);
            h->setSpacing(8);
            h->addWidget(vocabIcon(kind.symbol, 12, line));
            QLineEdit *field = vocabPlainField(vocabText("Term"), line);
            field->setObjectName(QStringLiteral("ostrel.vocabulary.term-field"));
            // `build` reads this property to find the field that had the keyboard, so the name
            // must match there.
            field->setProperty("termID", row.id());
            field->setText(*row.text);
            field->setToolTip(vocabText("Edit term"));
            field->setAccessibleName(vocabText("Edit term"));
            // The field may show an uncommitted edit; the stored term says which entry it belongs
            // to.
            field->setAccessibleDescription(row.term->term);
            line->field = field;
            h->addWidget(field, 1);
            auto *trash = new RowActionButton(QStringLiteral("trash"), vocabText("Delete term"), line);
            trash->setTone(ActionTone::destructive);
            trash->setAccessibleDescription(row.term->term);
            trash->setObjectName(QStringLiteral("ostrel.vocabulary.delete"));
            h->addWidget(trash);
            // The row points into the store's list, which can change before a key or click
            // arrives, so the handlers own a copy.
            const VocabTermOut term = *row.term;
            // No rebuild is queued, so the cursor stays undisturbed. The text is kept by id so
            // that a rebuild from elsewhere, such as a store change, puts it back in the field.
            connect(field, &QLineEdit::textEdited, this, [this, id = term.id](const QString &typed) { m_edits.insert(id, typed); });
            connect(field, &QLineEdit::returnPressed, this, [this, term] { commitEdit(term); });
            connect(trash, &QAbstractButton::clicked, this, [this, term] { deleteTerm(term); });
            group->add(line);
        }
        section->add(group);
        column->addWidget(section);
    }
    return holder;
}

// Return reaches this even when the button is off, so an empty draft is turned away here as well.
// `m_adding` keeps the button off until the store answers; the draft stays in the field meanwhile
// and is cleared only after a successful add.
void VocabularySettingsForm::addDraft()
{
    if (!m_store || VocabTerms::clean(m_draft).isEmpty())
        return;
    m_adding = true;
    queueBuild();
    [](QPointer<VocabularySettingsForm> self, QPointer<VocabStore> store, QString draft) -> QCoro::Task<void> {
        const bool added = store ? co_await store->add(draft, std::nullopt, VocabTerms::Source::manual) : false;
        // The page may have been destroyed during the wait, so it is tested before any member is
        // touched.
        if (!self)
            co_return;
        // Text typed meanwhile is the next term, not this one: it stays.
        if (added && self->m_draft == draft)
            self->m_draft.clear();
        self->m_adding = false;
        self->queueBuild();
    }(this, m_store, m_draft);
}

// Return without typing finds no entry and does nothing. Otherwise the edit leaves the map before
// the rename starts, so from the next build the field shows the store's term.
void VocabularySettingsForm::commitEdit(const VocabTermOut &term)
{
    const auto it = m_edits.find(term.id);
    if (it == m_edits.end() || !m_store)
        return;
    // Copied before the erase, which invalidates the iterator.
    const QString typed = *it;
    m_edits.erase(it);
    queueBuild();
    // `term` refers to a copy held by the field's own handler, and the queued build deletes that
    // field, so the coroutine needs a copy of its own.
    [](QPointer<VocabStore> store, VocabTermOut term, QString typed) -> QCoro::Task<void> {
        if (store)
            co_await store->rename(term, typed);
    }(m_store, term, typed);
}

// Queues no build: the redraw comes from the store's `changed` signal, connected in the
// constructor.
void VocabularySettingsForm::deleteTerm(const VocabTermOut &term)
{
    [](QPointer<VocabStore> store, VocabTermOut term) -> QCoro::Task<void> {
        if (store)
            co_await store->remove(term);
    }(m_store, term);
}

// Adds the term with the correction source and leaves the ledger untouched. On the next build
// `spec` passes the vocabulary's forms, now with this one if it was added, to the ledger's
// ranking.
void VocabularySettingsForm::acceptSuggestion(const QString &term)
{
    [](QPointer<VocabStore> store, QString term) -> QCoro::Task<void> {
        if (store)
            co_await store->add(term, std::nullopt, VocabTerms::Source::correction);
    }(m_store, term);
}

// Goes to the ledger, not the store, and is done when the call returns; the redraw follows from
// the ledger's `changed` signal.
void VocabularySettingsForm::dismissSuggestion(const QString &term)
{
    if (m_ledger)
        m_ledger->markDismissed(term);
}

// Does not use the token from `showEvent`, so hiding the page does not cancel this load through
// `m_appearanceLoad`.
void VocabularySettingsForm::retryLoad()
{
    [](QPointer<VocabStore> store) -> QCoro::Task<void> {
        if (store)
            co_await store->load();
    }(m_store);
}

QWidget *VocabularySettingsForm::buildImport()
{
    const VocabularyPaneSpec::ImportBlock &spec = m_spec.import;
    auto *section = new SettingsSection(Strings::Vocabulary::importNames(), m_content);
    section->setObjectName(QStringLiteral("ostrel.vocabulary.import"));
    auto *group = new SettingsGroup(section);
    QWidget *content = group->addContent();
    // Returns the label so that a caller can give it an object name.
    const auto caption = [content](const QString &text) {
        auto *label = new QLabel(text, content);
        label->setFont(vocabCaptionFont());
        label->setWordWrap(true);
        content->layout()->addWidget(label);
        return label;
    };
    caption(Strings::Vocabulary::chooseNamesFromYourMeetings());
    auto *actions = new SettingsActions(content);
    auto *invitees = new SettingsButton(Strings::App::chooseMeetingInvitees(), false, 0, actions);
    invitees->setObjectName(QStringLiteral("ostrel.vocabulary.import-invitees"));
    invitees->setEnabled(spec.inviteesEnabled);
    auto *contacts = new SettingsButton(Strings::App::chooseFromContacts(), false, 0, actions);
    contacts->setObjectName(QStringLiteral("ostrel.vocabulary.import-contacts"));
    contacts->setEnabled(spec.contactsEnabled);
    actions->add(invitees);
    actions->add(contacts);
    content->layout()->addWidget(actions);
    connect(invitees, &QAbstractButton::clicked, this, &VocabularySettingsForm::importFromMeetingInvitees);
    // The lambda drops the returned task. A QCoro task starts at once and runs on without its
    // object, so the import still completes.
    connect(contacts, &QAbstractButton::clicked, this, [this] { importFromContacts(); });
    if (spec.failure) {
        auto *red = new QLabel(Strings::App::couldntReadNamesFromContacts(), content);
        red->setObjectName(QStringLiteral("ostrel.vocabulary.import-failure"));
        QPalette palette = red->palette();
        palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::red, Environment::appearance(this)));
        red->setPalette(palette);
        content->layout()->addWidget(red);
        caption(*spec.failure)->setObjectName(QStringLiteral("ostrel.vocabulary.import-failure-detail"));
    }
    if (spec.calendarHint) {
        caption(Strings::App::enableCalendarsOnThisMacSentence());
        auto *row = new SettingsActions(content);
        auto *open = new SettingsButton(TextLookup::localizedText("Open Calendar settings"), false, 0, row);
        open->setObjectName(QStringLiteral("ostrel.vocabulary.open-calendar-settings"));
        connect(open, &QAbstractButton::clicked, this, &VocabularySettingsForm::openCalendarSettings);
        row->add(open);
        content->layout()->addWidget(row);
    }
    // The desktop's address books have no permission to turn on: the page says so where another
    // system would ask for one.
    if (spec.contactsHint)
        caption(Strings::App::allowAccessToContacts().body);
    else
        caption(Strings::Vocabulary::namesComeFromTheAddressBooks())->setObjectName(QStringLiteral("ostrel.vocabulary.contacts-note"));
    section->add(group);
    SettingsAnchor::mark(section, SettingsDestination::vocabularyImport, true, 12);
    return section;
}

// Everything the imports need from outside goes through these functions, so `setImportSources` can
// replace them together. `openCalendarSettings` stays unset here, since it needs a settings
// window; `registerVocabularySettingsPage` supplies it.
VocabularySettingsForm::ImportSources VocabularySettingsForm::desktopSources()
{
    ImportSources s;
    s.contactNames = [] { return ContactsImport::fetchNames(); };
    s.chooseVCardFile = [](QWidget *over) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(over, Strings::Vocabulary::chooseAVCardFile(), QString(), Strings::Vocabulary::vCardFiles());
        // Qt returns an empty path when the dialog is cancelled; turning it into no value lets the
        // caller tell that from a file without names.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    s.vCardNames = [](QString path) { return ContactsImport::readVCardFile(std::move(path)); };
    // The program's calendar service, looked up at each use: it starts after the settings pages.
    s.canReadCalendars = [] {
        const calendar::DesktopCalendarService *service = calendar::DesktopCalendarService::running();
        return service && service->canReadCalendars();
    };
    s.attendeeNames = [](int daysBack, int daysAhead) {
        const calendar::DesktopCalendarService *service = calendar::DesktopCalendarService::running();
        // With no service running this is an empty list, which leads to the sheet with its empty
        // message.
        return service ? service->attendeeNames(daysBack, daysAhead) : QStringList();
    };
    return s;
}

void VocabularySettingsForm::setImportSources(ImportSources sources)
{
    m_sources = std::move(sources);
    // The new sources may answer differently about calendars, which decides the invitees button
    // and its hint.
    queueBuild();
}

// A random id for each candidate, so the sheet's ticks follow single candidates and not their
// text.
QString VocabularySettingsForm::makeCandidateID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Called whenever the application becomes active, so it builds only on a real change; otherwise
// each return to the window would replace all the widgets.
void VocabularySettingsForm::refreshContactsAccess()
{
    const ContactsImport::Access access = ContactsImport::access();
    if (access == m_contactsAccess)
        return;
    m_contactsAccess = access;
    queueBuild();
}

// Settles the access first, then reads the names, then opens the sheet. A denied access, a failure
// or a cancelled file dialog ends it without a sheet, and `self` is tested after each wait because
// the page can go away during it.
QCoro::Task<void> VocabularySettingsForm::importFromContacts()
{
    // One read at a time: the button is off meanwhile, and a second press waits for nothing.
    if (m_readingContacts || !m_sources.contactNames)
        co_return;
    QPointer<VocabularySettingsForm> self(this);
    // An earlier failure is dropped here, and its text goes with the next build.
    m_importFailure.reset();
    if (ContactsImport::access() == ContactsImport::Access::notDetermined) {
        co_await ContactsImport::requestAccess();
        if (!self)
            co_return;
    }
    // Read again, as the request just made may have changed it.
    m_contactsAccess = ContactsImport::access();
    if (m_contactsAccess != ContactsImport::Access::granted) {
        queueBuild();
        co_return;
    }
    // Set with no wait between it and the access check, so from here a second press returns at the
    // top.
    m_readingContacts = true;
    queueBuild();
    std::optional<QStringList> names;
    std::optional<QString> failure;
    bool chosen = true;
    try {
        names = co_await m_sources.contactNames();
        // No value means no service answered, and only that leads to the file dialog. An empty
        // list is a real answer and goes on to the sheet, which then shows its empty message.
        if (self && !names && m_sources.chooseVCardFile && m_sources.vCardNames) {
            // No address-book service here: the user's own vCard file stands in for it.
            // The dialog runs its own loop: the page may be gone when it returns.
            const std::optional<QString> path = m_sources.chooseVCardFile(window());
            if (!self)
                co_return;
            if (path)
                names = co_await m_sources.vCardNames(*path);
            else
                chosen = false;
        }
    } catch (const std::exception &error) {
        // Nothing awaits this task, so an exception has to end here; the text is kept and shown by
        // the build queued below.
        failure = FriendlyError::message(error);
    }
    if (!self)
        co_return;
    m_readingContacts = false;
    m_importFailure = failure;
    queueBuild();
    if (failure || !chosen)
        co_return;
    // If the vCard read gives no value, an empty list takes its place and the sheet still opens.
    // The store's normalized keys are passed along so that known names can be marked.
    present({QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(),
             VocabTerms::candidates(names.value_or(QStringList()), VocabTerms::Source::contacts, m_store ? m_store->normalizedKeys() : QSet<QString>(),
                                    &VocabularySettingsForm::makeCandidateID),
             VocabImportSheetSpec::contactsEmptyMessage()});
}

// Needs no waiting, unlike the contacts: the names of 30 days back and 30 days ahead come back at
// once. Without a source the sheet opens with its empty message.
void VocabularySettingsForm::importFromMeetingInvitees()
{
    const QStringList names = m_sources.attendeeNames ? m_sources.attendeeNames(30, 30) : QStringList();
    present({QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(),
             VocabTerms::candidates(names, VocabTerms::Source::roster, m_store ? m_store->normalizedKeys() : QSet<QString>(),
                                    &VocabularySettingsForm::makeCandidateID),
             VocabImportSheetSpec::inviteesEmptyMessage()});
}

// Replaces any open sheet. The old one is closed before `m_importing` is overwritten, so that its
// ending has nothing to do with the new import.
void VocabularySettingsForm::present(VocabImport import)
{
    closeSheet();
    m_importing = std::move(import);
    auto *sheet = new VocabImportSheet(
        m_importing->candidates, m_importing->emptyMessage, [this](std::vector<VocabTerms::Candidate> chosen) { addImported(std::move(chosen)); },
        [this] { cancelImport(); });
    auto *dialog = new AppDialogSheet(sheet, this);
    dialog->setObjectName(QStringLiteral("ostrel.vocabulary.import-dialog"));
    // The dialog deletes itself after closing, so the page does not delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closed any other way (the window manager, Escape): the import ends too.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // A dialog that `closeSheet` closed no longer matches, so its late signal cannot reset an
        // import that has since begun.
        if (m_sheet == dialog) {
            m_sheet = nullptr;
            m_importing.reset();
        }
    });
    m_sheet = dialog;
    // `open` returns at once, unlike `exec`, so the page goes on working and the answer arrives
    // through the callbacks above.
    dialog->open();
}

void VocabularySettingsForm::closeSheet()
{
    // The member is cleared before closing, because closing emits `finished` and its handler must
    // not take this for the user ending the import. Callers therefore deal with `m_importing`
    // themselves.
    if (QPointer<QDialog> sheet = std::exchange(m_sheet, nullptr))
        sheet->close();
}

// Null while no import is open; otherwise the sheet is found among the dialog's children, as the
// page keeps a pointer to the dialog alone.
VocabImportSheet *VocabularySettingsForm::importSheet() const
{
    return m_sheet ? m_sheet->findChild<VocabImportSheet *>() : nullptr;
}

void VocabularySettingsForm::addImported(std::vector<VocabTerms::Candidate> chosen)
{
    // The sheet goes first; the list changes when the batch is done.
    m_importing.reset();
    // The callback running now belongs to the sheet being closed. Qt deletes a delete-on-close
    // widget later, from the event loop, so it is still there when this returns.
    closeSheet();
    [](QPointer<VocabStore> store, std::vector<VocabTerms::Candidate> chosen) -> QCoro::Task<void> {
        if (store)
            co_await store->addCandidates(std::move(chosen));
    }(m_store, std::move(chosen));
}

// Forgets the candidates and closes the sheet without touching the store.
void VocabularySettingsForm::cancelImport()
{
    m_importing.reset();
    closeSheet();
}

void VocabularySettingsForm::openCalendarSettings()
{
    // Calling an empty `std::function` throws, so without a source the button does nothing.
    if (m_sources.openCalendarSettings)
        m_sources.openCalendarSettings();
}

// Registers a factory that makes the page with the shared stores and hands it over without a
// parent, leaving ownership to the caller.
void registerVocabularySettingsPage()
{
    SettingsPages::registerPage(SettingsCategory::vocabulary, [](const SettingsPageContext &context) -> QWidget * {
        auto *page = new VocabularySettingsForm();
        VocabularySettingsForm::ImportSources sources = VocabularySettingsForm::desktopSources();
        // The page's function can outlive the window's model, so it holds a guarded pointer and
        // does nothing once the model is gone.
        QPointer<SettingsWindowModel> window = context.window;
        sources.openCalendarSettings = [window] {
            if (window)
                window->select(SettingsCategory::calendars);
        };
        page->setImportSources(std::move(sources));
        return page;
    });
}

} // namespace ostrel

#include "moc_VocabularySettingsForm.cpp"
