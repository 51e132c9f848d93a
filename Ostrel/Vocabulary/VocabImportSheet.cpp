/*
 * Lets the reader choose which candidate names to add, and hands the choice to the callbacks given
 * at construction. The constructor ticks the new candidates and builds the widgets once from a
 * spec computed out of the candidates, the empty message and the selection. From then on
 * m_selected is what counts: ticking a box or using the select buttons changes it, and
 * updateChecks computes the spec again and brings the boxes and the Add button into line. The
 * sheet does not close itself; that is left to the callbacks.
 */
#include "Ostrel/Vocabulary/VocabImportSheet.h"
#include "Ostrel/Design/MnemonicText.h"

#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace ostrel {

namespace {

QFont captionFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }

} // namespace

// The order in the body matters: the selection is set before build, whose spec depends on it, and
// the window title is read from the spec that build makes.
VocabImportSheet::VocabImportSheet(std::vector<VocabTerms::Candidate> candidates, QString emptyMessage, Add add, std::function<void()> cancel,
                                   QWidget *parent)
    : QWidget(parent), m_candidates(std::move(candidates)), m_emptyMessage(std::move(emptyMessage)), m_add(std::move(add)),
      m_cancel(std::move(cancel)), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ostrel.vocabulary.import-sheet"));
    setFixedWidth(kWidth);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(14);
    // Every new candidate starts ticked.
    m_selected = VocabImportSheetSpec::newIDs(m_candidates);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is inside the window that holds the sheet, not just on the
    // sheet itself.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &VocabImportSheet::cancel);
    build();
    // The dialog around it takes this as its title, the name it is announced by.
    setWindowTitle(m_spec.title);
}

// Appends to m_column without clearing it, so it is meant to run once; later changes go through
// updateChecks. Which parts exist (list, select buttons, Add) is settled here by the first spec.
void VocabImportSheet::build()
{
    m_spec = VocabImportSheetSpec::make(m_candidates, m_emptyMessage, m_selected);
    const Appearance appearance = Environment::appearance(this);

    auto *title = new QLabel(m_spec.title, this);
    title->setFont(Typography::font(15, QFont::DemiBold));
    title->setAccessibleName(m_spec.title);
    m_column->addWidget(title);

    if (m_spec.secondLine == VocabImportSheetSpec::SecondLine::choose) {
        auto *line = new QLabel(Strings::Vocabulary::chooseTheNamesToAdd(), this);
        line->setFont(captionFont());
        m_column->addWidget(line);
    } else if (m_spec.secondLine == VocabImportSheetSpec::SecondLine::allKnown) {
        // Relies on the spec holding allKnownState whenever its second line is allKnown.
        auto *state = new QuietStateView(*m_spec.allKnownState, QStringLiteral("checkmark"), QuietStateView::Placement::compact, false, this);
        state->setObjectName(QStringLiteral("ostrel.vocabulary.import-all-known"));
        m_column->addWidget(state);
    }

    // The empty state takes the place of the select buttons and the list; the footer is built
    // either way.
    if (m_spec.emptyState) {
        auto *state = new QuietStateView(*m_spec.emptyState, QStringLiteral("person.crop.circle"), QuietStateView::Placement::compact, false, this);
        state->setObjectName(QStringLiteral("ostrel.vocabulary.import-empty"));
        m_column->addWidget(state);
    } else {
        if (m_spec.selectionButtons) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            auto *all = new QuietActionButton(Strings::Vocabulary::selectAll(), std::nullopt, ActionTone::neutral, this);
            all->setObjectName(QStringLiteral("ostrel.vocabulary.import-select-all"));
            auto *none = new QuietActionButton(Strings::Vocabulary::deselectAll(), std::nullopt, ActionTone::neutral, this);
            none->setObjectName(QStringLiteral("ostrel.vocabulary.import-deselect-all"));
            connect(all, &QAbstractButton::clicked, this, &VocabImportSheet::selectAll);
            connect(none, &QAbstractButton::clicked, this, &VocabImportSheet::deselectAll);
            row->addWidget(all);
            row->addWidget(none);
            row->addStretch(1);
            m_column->addLayout(row);
        }
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("ostrel.vocabulary.import-list"));
        scroll->setFixedHeight(kListHeight);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The bar is always present, so the width taken off for it in listWidth is right for short
        // lists too. The 48 there is the sheet's two side margins of 24: with a bar 16 wide, the
        // rows get kWidth - 68.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        list->setAutoFillBackground(false);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        const QColor known = SystemColors::color(SystemColor::secondaryLabel, appearance);
        // Long names end in an ellipsis within the sheet's width (the whole name in the tooltip).
        const int listWidth = kWidth - 48 - scroll->verticalScrollBar()->sizeHint().width() - 4;
        const QString alreadyAdded = Strings::Vocabulary::alreadyAdded();
        // A known row gives up this much of its width to the "already added" text, with 12 over so
        // that the term does not touch it.
        const int addedWidth = QFontMetrics(captionFont()).horizontalAdvance(alreadyAdded) + 12;
        // Shortens a term to the given width, measured in the sheet's own font. The tooltip is set
        // only if something was cut off, while the accessible name is the whole term in both
        // cases, so a screen reader does not get the ellipsis.
        const auto fitted = [this](const QString &term, int width, QWidget *shown) {
            const QString text = fontMetrics().elidedText(term, Qt::ElideRight, width);
            if (text != term)
                shown->setToolTip(term);
            shown->setAccessibleName(term);
            return text;
        };
        for (const VocabImportSheetSpec::Row &r : m_spec.rows) {
            if (r.checkbox) {
                auto *box = new QCheckBox(list);
                // A check box takes an ampersand in its text for a shortcut mark, so the term is
                // made literal. That comes after the shortening, which therefore measures the term
                // as it is read.
                box->setText(MnemonicText::literal(fitted(r.term, listWidth - 28, box)));
                box->setObjectName(QStringLiteral("ostrel.vocabulary.import-candidate"));
                // updateChecks finds the boxes by their object name and matches each to the
                // selection through this property.
                box->setProperty("candidateID", r.id);
                // Set before the signal is connected, so the first tick does not call setChecked,
                // and with it updateChecks, while the sheet is half built.
                box->setChecked(r.checked);
                // The id is copied, because r belongs to m_spec and updateChecks replaces m_spec
                // on every change.
                connect(box, &QCheckBox::toggled, this, [this, id = r.id](bool on) { setChecked(id, on); });
                rows->addWidget(box);
                continue;
            }
            auto *row = new QWidget(list);
            row->setObjectName(QStringLiteral("ostrel.vocabulary.import-known"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *term = new QLabel(row);
            term->setText(fitted(r.term, listWidth - addedWidth, term));
            h->addWidget(term);
            h->addStretch(1);
            auto *added = new QLabel(alreadyAdded, row);
            added->setFont(captionFont());
            QPalette palette = added->palette();
            palette.setColor(QPalette::WindowText, known);
            added->setPalette(palette);
            h->addWidget(added);
            rows->addWidget(row);
        }
        // Keeps the rows together at the top when they do not fill the fixed height of the list.
        rows->addStretch(1);
        scroll->setWidget(list);
        m_column->addWidget(scroll);
    }

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *cancel = new DialogActionButton(Strings::TextLookup::localizedText("Cancel"), ButtonRole::cancel, this);
    cancel->setObjectName(QStringLiteral("ostrel.vocabulary.import-cancel"));
    // The local button hides the method of the same name, hence the explicit this.
    cancel->setAction([this] { this->cancel(); });
    footer->addWidget(cancel);
    if (m_spec.showsAdd) {
        auto *add = new DialogActionButton(Strings::Vocabulary::addSelectedNames(), ButtonRole::none, this);
        add->setObjectName(QStringLiteral("ostrel.vocabulary.import-add"));
        add->setPrimary(true);
        add->setEnabled(m_spec.addEnabled);
        add->setAction([this] { addChosen(); });
        footer->addWidget(add);
    }
    m_column->addLayout(footer);
}

// Updates the existing widgets in place rather than building them anew, so the list keeps its
// scroll position and the focus stays where it is.
void VocabImportSheet::updateChecks()
{
    m_spec = VocabImportSheetSpec::make(m_candidates, m_emptyMessage, m_selected);
    for (QCheckBox *box : findChildren<QCheckBox *>(QStringLiteral("ostrel.vocabulary.import-candidate"))) {
        // Without the blocker each changed box would emit toggled, which calls setChecked and so
        // this method again from within the loop. After deselectAll with three ticked boxes, the
        // three are cleared in one pass.
        const QSignalBlocker quiet(box);
        box->setChecked(m_selected.contains(box->property("candidateID").toString()));
    }
    // The button is missing if the spec did not ask for it when the sheet was built.
    if (auto *add = findChild<QWidget *>(QStringLiteral("ostrel.vocabulary.import-add")))
        add->setEnabled(m_spec.addEnabled);
}

void VocabImportSheet::selectAll()
{
    // Takes in the new candidates only; those already known never enter the selection.
    m_selected = VocabImportSheetSpec::newIDs(m_candidates);
    updateChecks();
}

void VocabImportSheet::deselectAll()
{
    m_selected.clear();
    updateChecks();
}

void VocabImportSheet::setChecked(const QString &id, bool checked)
{
    // Ids of known or unknown candidates are ignored, which keeps m_selected within the new ones.
    if (!VocabImportSheetSpec::newIDs(m_candidates).contains(id))
        return;
    if (checked)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    // A box the reader clicked already shows its state; what this call brings is mainly the Add
    // button, enabled or not to suit the new selection.
    updateChecks();
}

void VocabImportSheet::addChosen()
{
    // Checked here as well as on the button, so a call by another way adds nothing while Add is
    // disabled. The spec is current, since each change of the selection ends in updateChecks.
    if (!m_spec.addEnabled || !m_add)
        return;
    m_add(VocabImportSheetSpec::chosen(m_candidates, m_selected));
}

// Shared by the Cancel button and the Escape key; without a callback both do nothing.
void VocabImportSheet::cancel()
{
    if (m_cancel)
        m_cancel();
}

} // namespace ostrel

#include "moc_VocabImportSheet.cpp"
