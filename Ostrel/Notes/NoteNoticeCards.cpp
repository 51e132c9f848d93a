#include "Ostrel/Notes/NoteNoticeCards.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {

QString noticeIdentity(const std::optional<DetailNotice> &notice)
{
    if (!notice)
        return {};
    return QString::number(int(notice->tone)) + QChar(0x1f) + notice->message + QChar(0x1f)
        + (notice->detail ? QStringLiteral("d") + *notice->detail : QStringLiteral("-"));
}

} // namespace

NoteNoticeCards::NoteNoticeCards(NotesPageModel &model, std::function<ActionFeedbackStore *()> store,
                                 std::function<bool()> noteShown, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_store(std::move(store))
    , m_noteShown(std::move(noteShown))
{
    // Only changes from now on are posted.
    m_seenNotice = m_model.notices().notice().has_value();
    m_seenNoticeKey = noticeIdentity(m_model.notices().notice());
    if (const auto &deleted = m_model.pageCategories().undoDeletedCategory())
        m_seenDeletedCategory = deleted->id;
    connect(&m_model, &NotesPageModel::detailChanged, this, &NoteNoticeCards::observe);
    connect(&m_model, &NotesPageModel::listChanged, this, &NoteNoticeCards::observe);
}

void NoteNoticeCards::observe()
{
    const bool shown = !m_noteShown || m_noteShown();
    const auto &deleted = m_model.pageCategories().undoDeletedCategory();
    const std::optional<QString> deletedID = deleted ? std::optional<QString>(deleted->id) : std::nullopt;
    if (deletedID != m_seenDeletedCategory) {
        m_seenDeletedCategory = deletedID;
        if (deleted && shown)
            postCategoryDeletedCard();
    }
    const auto &notice = m_model.notices().notice();
    const QString key = noticeIdentity(notice);
    if (notice.has_value() == m_seenNotice && key == m_seenNoticeKey)
        return;
    m_seenNotice = notice.has_value();
    m_seenNoticeKey = key;
    if (notice && shown)
        postNotice();
}

void NoteNoticeCards::postNotice()
{
    ActionFeedbackStore *store = m_store ? m_store() : nullptr;
    const auto owner = store ? store->owner() : std::nullopt;
    if (!owner)
        return;   // nothing hosts cards: the notice stays with the page
    const DetailNotice notice = *m_model.notices().notice();
    // The deleted category's own card (with Undo) already says this.
    const bool categoryCard = m_model.pageCategories().undoDeletedCategory() && store->entryForKey(QString::fromLatin1(kCategoryKey))
        && notice.message == Strings::Categories::categoryDeletedAllNotesKept();
    if (!categoryCard) {
        const bool failure = notice.tone == DetailNotice::Tone::failure;
        NotificationCardContent content;
        content.headline = notice.message;
        content.symbol = failure ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle");
        content.tone = failure ? ActionTone::destructive : ActionTone::success;
        if (store->owner() != owner)
            return;
        store->add(ActionFeedbackStore::Entry{QUuid::createUuid(), *owner, content, true, {}}, QString::fromLatin1(kStatusKey),
                   failure ? std::nullopt : std::optional<std::chrono::milliseconds>(std::chrono::seconds(5)));
    }
    m_model.notices().dismissNotice();
}

void NoteNoticeCards::postCategoryDeletedCard()
{
    ActionFeedbackStore *store = m_store ? m_store() : nullptr;
    const auto owner = store ? store->owner() : std::nullopt;
    if (!owner)
        return;
    NotificationCardContent content;
    content.headline = Strings::Categories::categoryDeletedAllNotesKept();
    content.primaryLabel = Strings::Common::undo();
    content.symbol = QStringLiteral("trash");
    content.tone = ActionTone::success;
    QPointer<NotesPageModel> model(&m_model);
    auto undo = [model]() -> QCoro::Task<> {
        if (model)
            model->pageCategories().undoCategoryDeletion();
        co_return;
    };
    if (store->owner() != owner)
        return;
    store->add(ActionFeedbackStore::Entry{QUuid::createUuid(), *owner, content, true, std::move(undo)},
               QString::fromLatin1(kCategoryKey));
}

} // namespace ostrel

#include "moc_NoteNoticeCards.cpp"
