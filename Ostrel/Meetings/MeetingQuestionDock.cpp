/*
 * Lays a chat dock over a meeting page: a closed bar that opens into a panel with the
 * conversation, its quotes and sources, and a question field. The store keeps messages, draft,
 * busy and open state under a key that the dock derives from its target. User actions change the
 * store, its changed signal runs render(), and render() brings the widgets in line with the store.
 * frameInSpace() works out the frame for the present state, frameChanged() announces that it
 * moved, and place() applies a frame, in motion when a time was set just before. Quotes and source
 * openings are cached per message and citation, and must never be left as null entries.
 */
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/ScrollObservation.h"
#include "Ostrel/Design/Surfaces.h"
#include "Ostrel/Meetings/MeetingChatClickBoundary.h"
#include "Ostrel/Meetings/MeetingDockHandle.h"
#include "Ostrel/Meetings/MeetingDockPopover.h"
#include "Ostrel/Meetings/MeetingDockQuestionBubble.h"
#include "Ostrel/Meetings/MeetingDockQuickActions.h"
#include "Ostrel/Meetings/MeetingDockSuggestion.h"
#include "Ostrel/Meetings/MeetingQuoteCard.h"
#include "Ostrel/Meetings/MeetingQuotePill.h"
#include "Ostrel/Meetings/SeriesSourceRow.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "OstrelKit/Meetings/MeetingQuote.h"
#include "Ostrel/Meetings/MeetingTextTabs.h"
#include "Ostrel/Meetings/SeriesSourceCard.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel {

namespace {

// The open panel's rows and conversation keep this far from its sides.
constexpr int kSideInset = 22;
// Between the header row's icon, titles, menu and close button.
constexpr int kDockHeaderSpacing = 10;

QString dockText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}


// Samples at 16 kHz as "m:ss".
QString coverageText(std::int64_t coveredUntil)
{
    // A minute is 960,000 samples (16,000 times 60). 1,520,000 samples give 1 minute and 95 % 60 =
    // 35 seconds, shown as 1:35. Both divisions cut off the remainder, and minutes are not carried
    // into hours, so an hour and two minutes starts with 62.
    const std::int64_t minutes = coveredUntil / 960000;
    const std::int64_t seconds = (coveredUntil / 16000) % 60;
    return Strings::TextLookup::format("Based on the transcript through %lld:%@.",
                                       {qint64(minutes), QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'))});
}

// What the gaps in the live words mean: still to come when every one is pending, else lost.
QString gapText(const std::vector<MeetingTranscriptGap> &gaps)
{
    // A single gap with another reason selects the second text. An empty list would count as
    // pending, since all_of is true for no elements; the callers test for that first.
    const bool pending = std::all_of(gaps.begin(), gaps.end(), [](const MeetingTranscriptGap &g) { return g.reason == QLatin1String("pending"); });
    return pending ? dockText("Some recent speech may still be transcribing.")
                   : dockText("Some speech could not be confirmed before the audio expired.");
}

// A text in the caption style and the muted colour.
QLabel *noteLabel(const QString &text, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, weight)));
    QPalette muted = label->palette();
    // The colour is resolved once, when the label is made. That is enough because the labels
    // belong to message rows, which are made again when the appearance changes.
    muted.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel, Environment::appearance(parent)));
    label->setPalette(muted);
    return label;
}

// The composer's bar: the question field and its button on the text background, in a rounded
// rectangle with a hairline edge. A press on the bar itself, beside the field, puts the keyboard
// in the field.
class ComposerBar : public QWidget {
public:
    ComposerBar(QPlainTextEdit *&field, QWidget *parent) : QWidget(parent), m_field(field)
    {
        setObjectName(QStringLiteral("meetings.dock.composer"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Environment::appearance(this);
        // Half of the 0.5 pen width on each side, so the whole stroke falls inside the widget
        // instead of being cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        p.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 0.5));
        p.setBrush(SystemColors::color(SystemColor::textBackground, appearance));
        p.drawRoundedRect(box, 10, 10);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // With the field disabled the press goes on to the base class, which leaves it to the
        // parent widget.
        if (event->button() == Qt::LeftButton && m_field && m_field->isEnabled()) {
            m_field->setFocus(Qt::MouseFocusReason);
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    // A reference to the dock's own pointer, not a copy: the bar is made before the field, and a
    // copy would never see the field that is assigned afterwards.
    QPlainTextEdit *&m_field;
};

// "Show latest answer": the subtle solid look with its title in the caption style, medium weight.
class LatestAnswerButton : public StyledButton {
public:
    LatestAnswerButton(const QString &title, QWidget *parent) : StyledButton(parent)
    {
        setLook(SubtleSolidButtonStyle{});
        m_titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
        setTitle(title);
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The look's fill is translucent: laid on the dock's own surface, the title reads
            // over the answer text beneath.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(palette().color(QPalette::Window));
            const double radius = currentSpec().cornerRadius;
            p.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        // The inner block has ended its painter by now. A widget takes one active painter at a
        // time, and the base class opens its own here.
        StyledButton::paintEvent(event);
    }
};

// The closed dock's face: an invisible button over the chat symbol, the prompt and the resume
// hint, which lie on the dock's own surface. Its text is the prompt, for assistive technology.
// It takes clicks within the bar's rounded shape only.
class DockLauncher : public QPushButton {
public:
    using QPushButton::QPushButton;
    // A push button measures its text and icon and ignores a layout placed on it. The bar's
    // content is in such a layout, so the size comes from there, with the button's own hint until
    // the layout exists.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }

protected:
    // The bar's look is its children's; the launcher adds only the ring.
    void paintEvent(QPaintEvent *) override
    {
        // The base class is not called, so the text set on the button stays undrawn and does not
        // show behind the labels.
        QPainter painter(this);
        FocusRing::paintIfFocused(painter, this, QRectF(rect()), 12);
    }
    bool hitButton(const QPoint &pos) const override
    {
        // The radius of 12 is that of the closed surface in the dock's paintEvent() and of the
        // focus ring; the three belong together. Adding 0.5 tests the centre of the pixel that was
        // hit rather than its top left corner.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
    }
};

// One line of text, ended with an ellipsis where it does not fit.
class TitleLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect room = contentsRect();
        // Only the drawn text is shortened; text() keeps the whole title, so a wider label shows
        // more of it without being set again.
        p.drawText(room, int(Qt::AlignLeft | Qt::AlignVCenter), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

// The open dock's bottom section, the composer and the length warning, on a faint wash of the
// label colour kept inside the dock's rounded corners.
class ComposerSection : public QWidget {
public:
    ComposerSection(QWidget *dock, QWidget *parent) : QWidget(parent), m_dock(dock) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor wash = SystemColors::color(SystemColor::label, Environment::appearance(this));
        // Scales the alpha the label colour already has: an opaque colour ends at 0.035, a half
        // transparent one at 0.0175.
        wash.setAlphaF(wash.alphaF() * 0.035);
        QPainterPath dock;
        // The path is the outline of the whole dock moved into this section's coordinates. For a
        // section 300 points down, the outline starts at y = -300, so only its lower part with the
        // bottom corners falls within the section. The 16 is the open dock's radius, and m_dock
        // must be an ancestor for mapTo() to work.
        dock.addRoundedRect(QRectF(m_dock->rect()).translated(-mapTo(m_dock, QPoint(0, 0))), 16, 16);
        p.fillPath(dock, wash);
    }

private:
    QWidget *m_dock;
};

// The question field. Its prompt keeps to one line, shortened with an ellipsis when the field
// is too narrow for it, as the closed bar's prompt is.
class QuestionField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    void setPrompt(const QString &prompt)
    {
        // The full prompt is kept apart from the placeholder, which may be shortened; fitting from
        // the placeholder would lose the end of the text for good once the field had been narrow.
        m_prompt = prompt;
        fitPrompt();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class goes first, so that the viewport has its new width when the prompt is
        // measured.
        QPlainTextEdit::resizeEvent(event);
        fitPrompt();
    }

private:
    void fitPrompt()
    {
        // The room is the viewport without the document margin on both sides and one pixel to
        // spare: 300 wide with a margin of 2 leaves 295. A very narrow field gives a negative
        // number, which is raised to 0 below.
        const int room = viewport()->width() - int(std::ceil(2 * document()->documentMargin())) - 1;
        const QString shown = fontMetrics().elidedText(m_prompt, Qt::ElideRight, std::max(room, 0));
        if (placeholderText() != shown)
            setPlaceholderText(shown);
    }
    QString m_prompt;
};

// Lays its widget out `overhang` points past both sides of the room its layout gives it.
class OverhangItem : public QWidgetItem {
public:
    // With an overhang of 12, a layout that grants 500 points gets a widget 524 wide, starting 12
    // points further left.
    OverhangItem(QWidget *widget, int overhang) : QWidgetItem(widget), m_overhang(overhang) {}
    // The size hints leave the overhang out, so the layout reserves only the inner width and the
    // widget does not push its neighbours wider.
    QSize sizeHint() const override { return narrower(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return narrower(QWidgetItem::minimumSize()); }
    // Text wraps at the width the widget really gets, so the height is asked for the widened
    // width.
    int heightForWidth(int width) const override { return QWidgetItem::heightForWidth(width + 2 * m_overhang); }
    void setGeometry(const QRect &rect) override { QWidgetItem::setGeometry(rect.adjusted(-m_overhang, 0, m_overhang, 0)); }
    // The reverse of setGeometry(): the layout reads back the rectangle it set, not the wider one
    // of the widget.
    QRect geometry() const override { return QWidgetItem::geometry().adjusted(m_overhang, 0, -m_overhang, 0); }

private:
    QSize narrower(QSize size) const { return QSize(std::max(0, size.width() - 2 * m_overhang), size.height()); }
    int m_overhang;
};

// The question field grows from one line to three, then scrolls.
void fitQuestionField(QPlainTextEdit &field)
{
    // The layout of a plain text edit reports its height in lines, not in pixels, so this is a
    // line count. Wrapped lines are included.
    const int taken = int(std::ceil(field.document()->size().height()));
    const int lines = std::clamp(taken, 1, 3);
    // Both document margins, both frame edges and 2 spare pixels. With a margin of 2 and no frame
    // that is 6, so three lines at a spacing of 17 make a field 57 high.
    const int margins = int(std::ceil(2 * field.document()->documentMargin())) + 2 * field.frameWidth() + 2;
    // A scroll bar only once the question is longer than the field.
    field.setVerticalScrollBarPolicy(taken > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    field.setFixedHeight(lines * QFontMetrics(field.font()).lineSpacing() + margins);
}

} // namespace

// 68 percent of the space, at least 240 and at most 414, but never more than the space less 36. A
// height of 700 gives 414 (476 is capped), 500 gives 340, 300 gives 240 and 200 gives 164, where
// the limit of the space beats the minimum.
int MeetingQuestionDock::openHeight(int spaceHeight)
{
    if (spaceHeight - 36 < 0)
        return 0;
    return std::min({spaceHeight - 36, std::max(int(std::lround(0.68 * spaceHeight)), 240), 414});
}

QRect MeetingQuestionDock::frameIn(QSize space, bool open)
{
    // Leaves 22 points on each side until the maximum width is reached. In a space of 1000 by 700
    // the closed bar is 660 by 54 at (170, 628), and the open panel 770 by 414 at (115, 268); both
    // end 18 points above the bottom.
    const int width = std::min(std::max(space.width() - 44, 0), open ? 770 : 660);
    const int height = open ? openHeight(space.height()) : 54;
    return QRect((space.width() - width) / 2, space.height() - 18 - height, width, height);
}

double MeetingQuestionDock::dragOffsetFor(double dy)
{
    // Downwards the panel follows the pointer one to one. Upwards it gives way by 12 percent only:
    // a pull of -50 moves it by -6.
    return dy >= 0 ? dy : 0.12 * dy;
}

bool MeetingQuestionDock::dragCloses(double dy, double predictedDy)
{
    // A long drag closes, and so does a short one that was still moving fast. 30 points with a
    // prediction of 200 closes; exactly 75 with a prediction of 150 does not. A drag that ends
    // above its start never closes, whatever the prediction.
    return dy > 75 || (dy > 0 && predictedDy > 150);
}

QRect MeetingQuestionDock::frameInSpace(QSize space) const
{
    const bool open = isOpen();
    // The drag offset counts for the open panel only, so a closed bar lies at its resting place
    // even if an offset is still set.
    return frameIn(space, open).translated(0, open ? int(std::lround(m_dragOffset)) : 0);
}

bool MeetingQuestionDock::isOpen() const
{
    // Whether the dock is open is stored per conversation key, not in the widget. Without a key it
    // counts as closed.
    const auto k = key();
    return k && m_store.conversation(*k).isPresented;
}

QEasingCurve MeetingQuestionDock::motionCurve()
{
    // Moves quickly at first and settles slowly; both control points already lie at the end value.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1, 1));
    return curve;
}

bool MeetingQuestionDock::motionAllowed() const
{
    return !Environment::appearance(this).reduceMotion;
}

bool MeetingQuestionDock::motionForEvent()
{
    // The exchange comes first in the condition, so the key flag is used up even when motion is
    // switched off. It then affects one click and not a later one made with the pointer.
    return !std::exchange(m_keyEvent, false) && motionAllowed();
}

// The motion time is taken and reset in one step: it applies to one placement, and the ones after
// it are immediate unless a new time is set. A hidden dock, one without valid geometry and one
// already at the frame are not animated.
void MeetingQuestionDock::place(const QRect &frame)
{
    const int duration = std::exchange(m_nextMotionMs, 0);
    if (duration > 0 && isVisible() && geometry().isValid() && geometry() != frame) {
        m_motion->stop();
        m_motion->setDuration(duration);
        // Starts from the present geometry, so a motion interrupted half way turns around from
        // where it is instead of jumping to its old start.
        m_motion->setStartValue(geometry());
        m_motion->setEndValue(frame);
        m_motion->start();
        return;
    }
    // A placement during a motion (a resize, a relayout) moves where it goes, not where it is.
    if (m_motion->state() == QAbstractAnimation::Running) {
        m_motion->setEndValue(frame);
        return;
    }
    setGeometry(frame);
}

void MeetingQuestionDock::openDock(bool animated)
{
    // The launcher that may hold the focus is about to be hidden, and Qt would then pass its focus
    // to another control. It is given up here, and the question field takes it at the end.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Reading "Back to answer", the bar goes back to the answer first, then opens its conversation.
    if (m_target && m_target->canReturnToAnswer && m_actions.returnToAnswer)
        m_actions.returnToAnswer();
    // Read after returnToAnswer(), because that callback may have given the dock another target
    // and so another key.
    const auto k = key();
    if (!k)
        return;
    // Set before present(): the change in the store leads through render() to frameChanged(), and
    // the placement made in answer takes this time.
    m_nextMotionMs = animated ? 280 : 0;
    m_store.present(*k);
    // The key is remembered because this may run after the motion. If the dock has been closed or
    // moved to another conversation by then, the focus stays where it is.
    const auto focusQuestion = [this, opened = *k] {
        if (key() == opened && isOpen())
            m_composer->setFocus(Qt::OtherFocusReason);
    };
    // Focus waits for the end of the motion. A motion that is stopped early does not emit
    // finished, so the call can come with a later one; the test in the lambda decides whether it
    // still applies.
    if (m_motion->state() == QAbstractAnimation::Running)
        connect(m_motion, &QAbstractAnimation::finished, this, focusQuestion, Qt::SingleShotConnection);
    else
        focusQuestion();
}

void MeetingQuestionDock::closeDock(bool animated, bool restoreLauncherFocus)
{
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Cleared before the store changes, so that the frame worked out during that change no longer
    // contains the drag.
    m_dragOffset = 0;
    m_nextMotionMs = animated ? 190 : 0;
    if (const auto k = key())
        m_store.dismiss(*k);
    // Emitted here too, so a frame is announced even when the store had nothing to change. If
    // dismiss() has already started the motion, this placement finds it running and only sets the
    // same end again.
    Q_EMIT frameChanged();
    // Drops a time that no placement took up; otherwise the next resize of the window would be
    // animated.
    m_nextMotionMs = 0;
    // Only if the dock really closed. The press outside the dock passes false here, so the focus
    // stays with whatever was pressed.
    if (restoreLauncherFocus && !isOpen())
        m_launcher->setFocus(Qt::OtherFocusReason);
}

void MeetingQuestionDock::dragHandle(double dy)
{
    // The panel follows the pointer itself, not a motion still under way.
    m_motion->stop();
    // dy is the whole distance of the drag so far, so the offset is replaced each time and not
    // added up.
    m_dragOffset = dragOffsetFor(dy);
    Q_EMIT frameChanged();
}

void MeetingQuestionDock::endHandleDrag(double dy, double predictedDy)
{
    if (dragCloses(dy, predictedDy)) {
        // The drag offset is cleared in closeDock(), after the last dragged frame was placed, so
        // the closing motion starts from where the pointer let go.
        closeDock(motionAllowed(), true);
        return;
    }
    // Not far enough: the panel moves back to its resting frame, from the dragged position, in 190
    // ms or at once without motion.
    m_dragOffset = 0;
    m_nextMotionMs = motionAllowed() ? 190 : 0;
    Q_EMIT frameChanged();
    m_nextMotionMs = 0;
}

bool MeetingQuestionDock::event(QEvent *event)
{
    // Escape closes the dock that was open when it was last drawn; keys reach it from any control inside.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_wasOpen) {
        // Accepting the ShortcutOverride keeps a window shortcut on Escape from firing and makes
        // Qt deliver the key as a KeyPress. Closing waits for that KeyPress, so one stroke closes
        // once.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            closeDock(motionAllowed(), true);
        return true;
    }
    return QWidget::event(event);
}

MeetingQuestionDock::MeetingQuestionDock(MeetingChatStore &store, Actions actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("meetings.dock"));
    // It lies over the page's text and paints its own opaque surface (paintEvent).
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::flush);
    m_launcher = new DockLauncher(dockText("Ask about this meeting"), this);
    m_launcher->setObjectName(QStringLiteral("meeting.chat.launcher"));
    m_launcher->setFlat(true);
    connect(m_launcher, &QPushButton::clicked, this, [this] { openDock(motionForEvent()); });
    // Space and Return open it at once, without motion.
    m_launcher->installEventFilter(this);
    // The bar is the launcher: it takes the bar's whole height.
    m_launcher->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The closed bar: the chat symbol, the prompt, and the way back into a conversation; drawn
    // over the launcher, they take none of its clicks.
    auto *launcherRow = new QHBoxLayout(m_launcher);
    launcherRow->setContentsMargins(14, 12, 14, 12);
    launcherRow->setSpacing(0);
    m_launcherSymbol = new QLabel(m_launcher);
    m_launcherSymbol->setObjectName(QStringLiteral("meetings.dock.launcher.symbol"));
    launcherRow->addWidget(m_launcherSymbol, 0, Qt::AlignVCenter);
    launcherRow->addSpacing(12);
    m_launcherPrompt = new QLabel(m_launcher);
    m_launcherPrompt->setObjectName(QStringLiteral("meetings.dock.launcher.prompt"));
    m_launcherPrompt->setFont(Typography::font(14));
    m_launcherPrompt->setFixedHeight(30);
    // The prompt's length does not count towards the width, so a long prompt cannot widen the bar.
    m_launcherPrompt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    launcherRow->addWidget(m_launcherPrompt, 1);
    launcherRow->addSpacing(12);
    auto *hint = new QHBoxLayout;
    hint->setSpacing(10);
    m_resume = new QLabel(dockText("Resume chat"), m_launcher);
    m_resume->setObjectName(QStringLiteral("meetings.dock.resume"));
    m_resume->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    hint->addWidget(m_resume, 0, Qt::AlignVCenter);
    auto *chevron = new QLabel(m_launcher);
    m_chevron = chevron;
    chevron->setObjectName(QStringLiteral("meetings.dock.resume.chevron"));
    hint->addWidget(chevron, 0, Qt::AlignVCenter);
    launcherRow->addLayout(hint);
    // The button's name says what the symbol and the chevron show.
    DesignAccessibility::setDecorative(m_launcherSymbol);
    DesignAccessibility::setDecorative(m_chevron);
    for (QLabel *part : {m_launcherSymbol, m_launcherPrompt, m_resume, m_chevron}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Their own colours, not the button text colour a button's children draw in.
        part->setForegroundRole(QPalette::WindowText);
    }
    v->addWidget(m_launcher);

    m_panel = new QWidget(this);
    // Rows meet without spacing; each sets its own inset and the room below it.
    auto *pv = new QVBoxLayout(m_panel);
    pv->setContentsMargins(Spacing::flush);
    pv->setSpacing(0);
    m_handle = new MeetingDockHandle(this, m_panel);
    pv->addWidget(m_handle);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(kSideInset, Spacing::none, kSideInset, Spacing::medium);
    header->setSpacing(kDockHeaderSpacing);
    m_chatIcon = new QLabel(m_panel);
    m_chatIcon->setObjectName(QStringLiteral("meetings.dock.chatIcon"));
    header->addWidget(m_chatIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_heading = new QLabel(m_panel);
    m_heading->setObjectName(QStringLiteral("meeting.chat.heading"));
    m_heading->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    titles->addWidget(m_heading);
    // One muted line under the heading; a long title gives way rather than widen the header.
    m_title = new TitleLine(m_panel);
    m_title->setObjectName(QStringLiteral("meetings.dock.title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_title);
    header->addLayout(titles, 1);
    m_options = new DetailCommandMenu(QStringLiteral("ellipsis"), dockText("Conversation options"), m_panel);
    m_options->setAccessibilityID(QStringLiteral("meeting.chat.options"));
    header->addWidget(m_options);
    m_close = new DetailActionButton(QStringLiteral("chevron.down"), dockText("Close chat (Esc)"), m_panel);
    m_close->setObjectName(QStringLiteral("meeting.chat.close"));
    m_close->setIconPointSize(13.5);
    m_close->setTitleInset(9);
    // The key flag read here is set by eventFilter(), which is why the filter is installed on this
    // button as well.
    connect(m_close, &QAbstractButton::clicked, this, [this] { closeDock(motionForEvent(), true); });
    m_close->installEventFilter(this);
    header->addWidget(m_close);
    pv->addLayout(header);

    // The first function tells the tabs which one is selected, the second passes a choice on to
    // the host. The host answers with a new target, and it is the target that decides what is
    // selected, not the tabs.
    m_scope = new MeetingTextTabs({dockText("This meeting"), dockText("Entire series")},
                                  MeetingTextTabs::Binding{[this] { return m_target && m_target->seriesScope ? 1 : 0; },
                                                           [this](int index) {
                                                               // render() refreshes the tabs. A selection change
                                                               // that this sets off must not go out as a choice of
                                                               // the reader.
                                                               if (!m_rendering && m_actions.setSeriesScope)
                                                                   m_actions.setSeriesScope(index == 1);
                                                           }},
                                  dockText("Question scope"), m_panel);
    auto *scopeRow = new QHBoxLayout;
    scopeRow->setContentsMargins(kSideInset, Spacing::none, kSideInset, Spacing::medium);
    scopeRow->addWidget(m_scope);
    pv->addLayout(scopeRow);

    m_back = new DetailActionButton(QStringLiteral("arrow.uturn.backward"), dockText("Back to answer"), m_panel);
    m_back->setTitle(dockText("Back to answer"));
    m_back->setObjectName(QStringLiteral("meetings.dock.back"));
    m_back->setIconPointSize(13.5);
    m_back->setTitleInset(9);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_actions.returnToAnswer)
            m_actions.returnToAnswer();
    });
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(kSideInset, Spacing::none, kSideInset, Spacing::small);
    backRow->addWidget(m_back);
    backRow->addStretch(1);
    pv->addLayout(backRow);


    m_conversation = new QScrollArea(m_panel);
    m_conversation->setObjectName(QStringLiteral("meetings.dock.conversation"));
    m_conversation->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so text wraps instead of running out to the
    // side; the horizontal bar is off for the same reason.
    m_conversation->setWidgetResizable(true);
    m_conversation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The conversation gives way first: the composer keeps its height in a short panel.
    m_conversation->setMinimumHeight(0);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("meetings.dock.messages"));
    // The conversation's items, in order: the quick actions, the readiness note or the suggested
    // questions, the messages, the failure block, the undo row and the storage warning.
    auto *items = new QVBoxLayout(m_content);
    items->setContentsMargins(kSideInset, Spacing::small, kSideInset, Spacing::large);
    items->setSpacing(Spacing::xxLarge);

    auto *quick = new MeetingDockQuickActions(m_content);
    m_quick = quick;
    m_quick->setObjectName(QStringLiteral("meetings.dock.quick"));
    m_catchUp = new QuietActionButton(dockText("Catch me up"), std::nullopt, ActionTone::neutral, m_quick);
    m_catchUp->setObjectName(QStringLiteral("meetings.dock.catchUp"));
    // The key is looked up at the press and not when the button is made, since the target may have
    // changed in between. The same holds for the other buttons that talk to the store.
    connect(m_catchUp, &QAbstractButton::clicked, this, [this] {
        if (const auto k = key())
            m_store.ask(*k, dockText("Catch me up on this meeting so far."), false, MeetingAskMode::catchUp);
    });
    m_suggest = new QuietActionButton(dockText("Suggest questions"), std::nullopt, ActionTone::neutral, m_quick);
    m_suggest->setObjectName(QStringLiteral("meetings.dock.suggestQuestions"));
    connect(m_suggest, &QAbstractButton::clicked, this, [this] {
        if (const auto k = key())
            m_store.ask(*k, dockText("Suggest useful questions I could ask next, with reasons from this discussion."), false,
                        MeetingAskMode::suggestQuestions);
    });
    for (QuietActionButton *b : {m_catchUp, m_suggest})
        quick->add(b);
    items->addWidget(m_quick);
    m_readiness = new QLabel(dockText("Ask will be ready when finalized speech appears in the transcript."), m_content);
    m_readiness->setObjectName(QStringLiteral("meetings.dock.readiness"));
    m_readiness->setWordWrap(true);
    m_readiness->setFont(Typography::font(14));
    items->addWidget(m_readiness);
    m_suggestions = new QWidget(m_content);
    m_suggestions->setObjectName(QStringLiteral("meetings.dock.suggestions"));
    auto *sv = new QVBoxLayout(m_suggestions);
    sv->setContentsMargins(Spacing::flush);
    sv->setSpacing(Spacing::xSmall);
    auto *suggestedHeading = new QLabel(dockText("Suggested questions"), m_suggestions);
    suggestedHeading->setObjectName(QStringLiteral("meetings.dock.suggestions.heading"));
    suggestedHeading->setFont(Typography::font(11, QFont::DemiBold));
    // The questions reach 12 points past the conversation's inset; the heading keeps to it.
    suggestedHeading->setContentsMargins(12, 0, 12, 0);
    sv->addWidget(suggestedHeading);
    m_suggestionList = new QVBoxLayout;
    m_suggestionList->setSpacing(Spacing::xxSmall);
    sv->addLayout(m_suggestionList);
    // The 12 points past the inset are the same 12 that the heading has as its margin, which
    // brings the heading back into line with the messages. The two numbers have to change
    // together.
    items->addItem(new OverhangItem(m_suggestions, 12));

    // The messages have a container of their own, so they can be replaced without touching the
    // fixed items around them, and hidden as one when there are none.
    m_rows = new QWidget(m_content);
    m_rows->setObjectName(QStringLiteral("meetings.dock.rows"));
    m_messages = new QVBoxLayout(m_rows);
    m_messages->setContentsMargins(Spacing::flush);
    m_messages->setSpacing(Spacing::xxLarge);
    items->addWidget(m_rows);

    // The failure block: the question that failed, what went wrong, and the retry.
    m_failure = new QWidget(m_content);
    m_failure->setObjectName(QStringLiteral("meetings.dock.failure"));
    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(Spacing::flush);
    failure->setSpacing(Spacing::small);
    m_failedQuestion = new QLabel(m_failure);
    m_failedQuestion->setObjectName(QStringLiteral("meetings.dock.failedQuestion"));
    m_failedQuestion->setWordWrap(true);
    // The question is the user's own text: characters that look like markup are shown as typed.
    m_failedQuestion->setTextFormat(Qt::PlainText);
    m_failedQuestion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failedQuestion->setFont(Typography::font(14, QFont::Medium));
    failure->addWidget(m_failedQuestion);
    m_error = new QLabel(m_failure);
    m_error->setObjectName(QStringLiteral("meetings.dock.error"));
    m_error->setWordWrap(true);
    m_error->setFont(Typography::font(14));
    failure->addWidget(m_error);
    m_retry = new QPushButton(dockText("Try again"), m_failure);
    m_retry->setObjectName(QStringLiteral("meetings.dock.retry"));
    m_retry->setFlat(true);
    m_retry->setFont(Typography::font(14));
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Set before the call into the store, whose change may render at once; the new answer is
        // then scrolled into view.
        m_followingLatest = true;
        if (const auto k = key())
            m_store.retry(*k);
    });
    failure->addWidget(m_retry, 0, Qt::AlignLeft);
    items->addWidget(m_failure);

    m_deleted = new QWidget(m_content);
    m_deleted->setObjectName(QStringLiteral("meetings.dock.deleted"));
    auto *deletedRow = new QHBoxLayout(m_deleted);
    deletedRow->setContentsMargins(Spacing::flush);
    // The row in the caption style, medium, muted.
    const QFont deletedFont = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    auto *deletedText = new QLabel(dockText("Conversation deleted"), m_deleted);
    deletedText->setObjectName(QStringLiteral("meetings.dock.deletedText"));
    deletedText->setFont(deletedFont);
    deletedRow->addWidget(deletedText);
    auto *undo = new QPushButton(dockText("Undo"), m_deleted);
    undo->setObjectName(QStringLiteral("meetings.dock.undo"));
    undo->setFont(deletedFont);
    connect(undo, &QPushButton::clicked, this, [this] {
        if (const auto k = key())
            m_store.undoDelete(*k);
    });
    deletedRow->addWidget(undo);
    deletedRow->addStretch(1);
    items->addWidget(m_deleted);
    // Below the messages and the undo row: the conversation is kept only while the window is open.
    m_warning = new QLabel(dockText("Couldn't save this conversation. Keep this window open to retain the conversation."), m_content);
    m_warning->setObjectName(QStringLiteral("meetings.dock.warning"));
    m_warning->setWordWrap(true);
    m_warning->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    items->addWidget(m_warning);
    items->addStretch(1);
    // The scroll area takes ownership of the content, which was made without a parent.
    m_conversation->setWidget(m_content);
    m_conversation->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    pv->addWidget(m_conversation, 1);
    // Where the rows lie is read once they are laid out, after the change that moved them.
    m_sourceCheck = new QTimer(this);
    // Starting a running timer only restarts it, so many layout and scroll changes in one pass
    // lead to a single check once control returns to the event loop.
    m_sourceCheck->setSingleShot(true);
    m_sourceCheck->setInterval(0);
    connect(m_sourceCheck, &QTimer::timeout, this, &MeetingQuestionDock::cancelSourcesOffScreen);
    // Rows finish their layout after they are made (wrapped text, the Markdown view): while the
    // view follows the newest answer, the end it keeps in view is the new end.
    connect(m_conversation->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // A conversation just switched to is left at its top: its rows also change the range while
        // they are laid out, and following would throw the view to the end.
        if (m_followingLatest && !m_freshArea)
            m_conversation->verticalScrollBar()->setValue(maximum);
        m_sourceCheck->start();
    });
    // The overload without arguments is chosen on purpose. The signal carries the scroll position,
    // and start(int) would take that as the new interval in milliseconds.
    connect(m_conversation->verticalScrollBar(), &QScrollBar::valueChanged, m_sourceCheck, qOverload<>(&QTimer::start));
    // A resize or new text moves the view too; only the reader's scrolling decides whether it
    // follows the newest answer.
    m_scrollObservation = new AppScrollObservation(
        m_conversation,
        [this](const ScrollViewport &, const ScrollViewport &now, bool) {
            // Within 48 points of the end counts as being at the end: content 1000 high with 960
            // as the last visible point leaves 40 and qualifies, 940 leaves 60 and does not.
            const bool nearEnd = now.contentHeight - now.visibleBottom <= 48;
            // Scrolling up ends the following and scrolling back to the end resumes it. Movements
            // the code makes itself leave both flags alone.
            if (m_userScrolling) {
                m_followingLatest = nearEnd;
                m_freshArea = false;
            }
            // Hides the button however the end was reached. The observation is created before the
            // button, hence the test of the pointer.
            if (nearEnd && m_showLatest)
                m_showLatest->hide();
        },
        [this](bool scrolling) { m_userScrolling = scrolling; });
    // Laid over the bottom edge of the conversation, not under it.
    m_showLatest = new LatestAnswerButton(dockText("Show latest answer"), m_conversation);
    m_showLatest->setObjectName(QStringLiteral("meetings.dock.showLatest"));
    m_showLatest->hide();
    connect(m_showLatest, &QAbstractButton::clicked, this, [this] {
        // Both flags are set before the scroll, so rows that still change their height afterwards
        // keep the end in view.
        m_followingLatest = true;
        m_freshArea = false;
        scrollToLatest();
        m_showLatest->hide();
    });
    // A resize of the viewport is the moment to place the button again; see eventFilter().
    m_conversation->viewport()->installEventFilter(this);
    // The cards open as popovers at the chip or row that was clicked.
    m_quoteCard = new MeetingQuoteCard;
    m_quoteCard->setFrameShape(QFrame::NoFrame);
    m_quotePopover = new MeetingDockPopover(m_quoteCard, this);
    m_quotePopover->setObjectName(QStringLiteral("meetings.dock.quote-popover"));
    m_quotePopover->usePopupSurface();
    // However the popover was dismissed, the quote learns that it is no longer shown. The card may
    // hold no quote, for instance after a change of meeting.
    connect(m_quotePopover, &MeetingDockPopover::dismissed, this, [this] {
        if (m_quoteCard->quote())
            m_quoteCard->quote()->close();
    });
    m_sourceCard = new SeriesSourceCard;
    m_sourceCard->setFrameShape(QFrame::NoFrame);
    m_sourcePopover = new MeetingDockPopover(m_sourceCard, this);
    m_sourcePopover->setObjectName(QStringLiteral("meetings.dock.source-popover"));
    connect(m_sourcePopover, &MeetingDockPopover::dismissed, this, [this] {
        if (m_sourceCard->opening())
            m_sourceCard->opening()->close();
    });
    // Takes the pointer by reference before the field exists; the assignment to m_composer a few
    // lines below completes it.
    auto *bar = new ComposerBar(m_composer, m_panel);
    auto *composerRow = new QHBoxLayout(bar);
    // Open: 10 around the row, 10 after the field.
    composerRow->setContentsMargins(Spacing::insets(10, 10));
    composerRow->setSpacing(10);
    m_composer = new QuestionField(bar);
    m_composer->setObjectName(QStringLiteral("meeting.chat.question"));
    m_composer->setFont(Typography::font(14));
    m_composer->setFrameShape(QFrame::NoFrame);
    {
        // The bar draws the field's background.
        QPalette clear = m_composer->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        m_composer->setPalette(clear);
    }
    m_composer->document()->setDocumentMargin(2);
    m_composer->installEventFilter(this);
    // Gives the empty field its height of one line before any text arrives.
    fitQuestionField(*m_composer);
    connect(m_composer, &QPlainTextEdit::textChanged, this, [this] {
        fitQuestionField(*m_composer);
        // render() writes the store's draft into the field. Storing it again from here would
        // change the store in the middle of a render; the height is still adapted, since the text
        // did change.
        if (m_rendering)
            return;
        if (const auto k = key())
            m_store.setDraft(m_composer->toPlainText(), *k);
    });
    // Wrapping at a new width changes how many lines the question takes.
    connect(m_composer->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, m_composer,
            [this] { fitQuestionField(*m_composer); });
    composerRow->addWidget(m_composer, 1, Qt::AlignVCenter);
    // The design's action buttons, 30 wide: send, and stop while an answer runs.
    const auto composerButton = [bar](const char *icon, const QString &help, const char *name) {
        // Made inside the bar, so both buttons share its background; render() shows one of them at
        // a time.
        auto *button = new DetailActionButton(QString::fromLatin1(icon), help, bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setTone(ActionTone::neutral);
        button->setStyle(HeaderActionStyle::subtleSolid);
        button->setIconPointSize(13.5);
        button->setTitleInset(9);
        button->setFixedWidth(30);
        return button;
    };
    m_send = composerButton("arrow.up", dockText("Ask question (⏎)"), "meetings.dock.send");
    connect(m_send, &QAbstractButton::clicked, this, &MeetingQuestionDock::send);
    m_stop = composerButton("stop", dockText("Cancel answer"), "meetings.dock.stop");
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (const auto k = key())
            m_store.stop(*k);
    });
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_send), static_cast<QAbstractButton *>(m_stop)})
        composerRow->addWidget(button, 0, Qt::AlignVCenter);
    // The bottom section: the bar, and 8 points under it the length warning, 14 points in.
    auto *section = new ComposerSection(this, m_panel);
    section->setObjectName(QStringLiteral("meetings.dock.bottom"));
    auto *bottom = new QVBoxLayout(section);
    bottom->setContentsMargins(14, 14, 14, 14);
    bottom->setSpacing(Spacing::small);
    bottom->addWidget(bar);
    m_tooLong = new QLabel(dockText("Keep your question under 2,000 characters."), section);
    m_tooLong->setObjectName(QStringLiteral("meetings.dock.tooLong"));
    m_tooLong->setFont(Typography::font(14));
    {
        QPalette muted = m_tooLong->palette();
        muted.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel, Environment::appearance(this)));
        m_tooLong->setPalette(muted);
    }
    bottom->addWidget(m_tooLong);
    pv->addWidget(section);
    v->addWidget(m_panel);

    // A press elsewhere in the window closes the open dock; the press still goes where it was aimed.
    m_boundary = new MeetingChatClickBoundary(this, [this] { closeDock(motionAllowed(), false); });

    m_motion = new QVariantAnimation(this);
    m_motion->setEasingCurve(motionCurve());
    // The animation only supplies rectangles; the dock is moved here at each step.
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &frame) { setGeometry(frame.toRect()); });

    // Both signals lead to a full render(). That is cheap enough while typing because the message
    // rows and the suggestions are rebuilt only when their content differs.
    connect(&m_store, &MeetingChatStore::changed, this, &MeetingQuestionDock::render);
    connect(&m_store.archive(), &MeetingChatArchive::storageFailedChanged, this, &MeetingQuestionDock::render);
    // The conversation's colours are set when its rows are made: a new appearance makes them again.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        paintSymbols();
        // Forgetting what is shown makes renderConversation() see a difference; with the text
        // unchanged the rows would otherwise stay as they are.
        m_shown.clear();
        render();
    });
    // Comes after the widgets, because it colours labels from all over the dock and finds two of
    // them by object name.
    paintSymbols();
    // There is no target yet, so this first pass only hides the dock and returns.
    render();
}

QuestionDockScope MeetingQuestionDock::Target::scope() const
{
    // The values are given by position and have to follow the order of the fields in
    // QuestionDockScope.
    return QuestionDockScope{meetingID, transcript, seriesID, seriesScope, liveTranscript, liveTextAvailable};
}

std::optional<QString> MeetingQuestionDock::key() const
{
    if (!m_target)
        return std::nullopt;
    const QString key = m_target->scope().chatScopeKey();
    // An empty key is turned into none, so the callers have one test for a dock without a
    // conversation.
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

bool MeetingQuestionDock::canAsk() const
{
    return m_target && m_target->scope().canAsk();
}

void MeetingQuestionDock::setTarget(std::optional<Target> target)
{
    // A live capture's page hands the same target on with every word; the store's own changes
    // render through their signals.
    if (target && m_target && *target == *m_target)
        return;
    // This, the old key and the availability are worked out from the old target, so they have to
    // be read before it is replaced.
    const bool sameMeeting = target && m_target && target->meetingID == m_target->meetingID;
    const std::optional<QString> oldKey = key();
    const bool wasAvailable = canAsk();
    m_target = std::move(target);
    const std::optional<QString> newKey = key();
    // Only a dock that stays in place reacts; one given no target is gone, and the store keeps
    // its conversation's state for the next one.
    if (oldKey && newKey && *oldKey != *newKey) {
        // The open dock stays open under its new key (a scope switch, another meeting).
        const bool wasOpen = m_store.conversation(*oldKey).isPresented;
        // The old conversation is closed in the store before the new one opens, so one that was
        // left behind does not come up open when the dock returns to it.
        m_store.dismiss(*oldKey);
        if (wasOpen)
            m_store.present(*newKey);
        // The focused control may belong to the previous conversation, for example one of its
        // rows, which the render at the end removes.
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        m_dragOffset = 0;
    }
    // Runs when the key remains but asking has just become impossible. The transition matters: a
    // dock that was unavailable before is not stopped and dismissed over and over with each new
    // target.
    if (oldKey && newKey && wasAvailable && !canAsk()) {
        // Nothing left to ask about: a question in flight is dropped, and the dock closes.
        m_store.stop(*newKey);
        m_store.dismiss(*newKey);
        m_dragOffset = 0;
    }
    // The cached quotes and sources were made for messages of the old meeting. The cards let go of
    // theirs before the cache is emptied. A change of scope within the same meeting keeps both
    // caches.
    if (!sameMeeting) {
        m_quoteCard->present(nullptr);
        m_quotes.clear();
        m_sourceCard->present(nullptr);
        m_sources.clear();
    }
    // Quotes that survive get the new transcript and live segment ids, so an open card is worked
    // out against the text as it is now. No transcript is passed on as an empty string.
    for (auto &[path, quote] : m_quotes)
        quote->setContext(m_target ? m_target->transcript.value_or(QString()) : QString(), m_target ? m_target->liveSourceIDs : QSet<QUuid>());
    render();
}

std::shared_ptr<SeriesSourceOpening> MeetingQuestionDock::sourceOpening(const Uuid &message, int n)
{
    const auto k = key();
    if (!k || !m_target || n < 0)
        return nullptr;
    // The path is the message id and the index of the citation, for example the id followed by /2
    // for the third source. The same source therefore keeps its opening, with any request under
    // way, when the rows are rebuilt.
    const QString path = message.uuidString() + QLatin1Char('/') + QString::number(n);
    // A reference into the map: assigning to it below stores the opening, and a path that was
    // unknown now has an empty entry.
    std::shared_ptr<SeriesSourceOpening> &opening = m_sources[path];
    if (!opening) {
        for (const MeetingChatMessage &m : m_store.conversation(*k).messages) {
            // A message without a series result, or with fewer citations than asked for, yields no
            // opening.
            if (m.id != message || !m.seriesResult || n >= int(m.seriesResult->citations.size()))
                continue;
            SeriesSourceOpening::Ports ports;
            // Copied out of m_actions, so the port holds the function itself and does not reach
            // back into the dock when it runs later.
            const auto verify = m_actions.verifySeriesSource;
            ports.verify = [verify](QString seriesID, SeriesSource source) -> QCoro::Task<SeriesSource> {
                // Only a well-formed meeting id leaves the dock.
                if (!verify || !Uuid::parse(source.meetingID))
                    throw std::invalid_argument("series source without a meeting id");
                // Reached with a verify function and a readable meeting id only; in the other
                // cases the exception ends the task and reaches whoever awaits it.
                co_return co_await verify(std::move(seriesID), std::move(source));
            };
            ports.accountUserID = m_actions.accountUserID;
            ports.isSignedIn = m_actions.isSignedIn;
            ports.open = m_actions.openSeriesSource;
            // The series named in the answer comes first, because it is the one the citations were
            // taken from; the target's series fills in when the answer names none.
            const QString seriesID = m.seriesResult->seriesID.isEmpty() ? m_target->seriesID.value_or(QString()) : m.seriesResult->seriesID;
            opening = std::make_shared<SeriesSourceOpening>(seriesID, m.seriesResult->citations[std::size_t(n)], std::move(ports));
        }
    }
    if (!opening) {
        // Takes out the empty entry made by the lookup above. render() and
        // cancelSourcesOffScreen() call through every entry of m_sources without a null test. The
        // reference must not be used after this.
        m_sources.erase(path);
        return nullptr;
    }
    return opening;
}

void MeetingQuestionDock::openSource(const Uuid &message, int n, QWidget *anchor)
{
    const std::shared_ptr<SeriesSourceOpening> opening = sourceOpening(message, n);
    if (!opening)
        return;
    // The card gets its content before the popover is placed, so the popover opens with that
    // content in it.
    m_sourceCard->present(opening);
    opening->show();
    m_sourcePopover->showAt(anchor);
}

std::vector<MeetingQuotePill *> MeetingQuestionDock::quotePills() const
{
    // Searches the widget tree, so it finds the chips of the rows in place now; rows taken out by
    // renderConversation() lose their parent at once and no longer count.
    const QList<MeetingQuotePill *> pills = m_content->findChildren<MeetingQuotePill *>();
    return {pills.begin(), pills.end()};
}

std::vector<SeriesSourceRow *> MeetingQuestionDock::sourceRows() const
{
    const QList<SeriesSourceRow *> rows = m_content->findChildren<SeriesSourceRow *>();
    return {rows.begin(), rows.end()};
}

// Returns true when the rows were rebuilt and false when they already show this conversation;
// render() measures and scrolls only after true.
bool MeetingQuestionDock::renderConversation(const MeetingChatStore::Conversation &c)
{
    // Everything a message row shows, so the rows are built again only when it changes.
    QString shown;
    for (const MeetingChatMessage &m : c.messages) {
        // Control characters separate the fields, so that text moving from one field to the next
        // still changes the sum: without them the pairs ab, c and a, bc would look alike.
        shown += m.id.uuidString() + QLatin1Char('\x1f') + m.question + QLatin1Char('\x1f');
        // A question still waiting adds only its id and text. When the answer arrives the string
        // grows, and the rows are rebuilt with the answer in place of the spinner.
        if (!m.result)
            continue;
        shown += m.result->answer + QLatin1Char('\x1f');
        if (m.result->coveredUntil)
            shown += coverageText(*m.result->coveredUntil);
        if (m.result->gaps && !m.result->gaps->empty())
            shown += gapText(*m.result->gaps);
        for (const MeetingCitation &quote : m.result->citations)
            shown += QLatin1Char('\x1e') + MeetingQuote::chipLabel(quote);
        if (m.seriesResult) {
            // The details of the sources are included although the question and answer may be the
            // same, because each source has a row of its own below the answer.
            shown += m.seriesResult->coverage.limited ? QStringLiteral("\x1dlimited") : QString();
            for (const SeriesSource &source : m.seriesResult->citations)
                shown += QLatin1Char('\x1d') + source.sourceID + source.meetingTitle + source.startedAt + QString::number(int(source.sourceKind));
        }
        shown += QLatin1Char('\x1c');
    }
    if (shown == m_shown)
        return false;
    m_shown = shown;
    while (m_messages->count() > 0) {
        // takeAt() hands over the layout item but not the widget in it, so the two are deleted
        // separately.
        QLayoutItem *item = m_messages->takeAt(0);
        // Later: the click that changed the conversation may still be on one of its buttons.
        if (QWidget *w = item->widget()) {
            w->hide();
            // Detached at once: until the deferred deletion runs, the old row would still be found
            // by quotePills() and sourceRows().
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    for (const MeetingChatMessage &m : c.messages) {
        QWidget *row = messageRow(m);
        m_messages->addWidget(row);
        // Shown now, not once the event loop runs: the conversation is measured right after.
        row->show();
    }
    return true;
}

// Builds one question with its answer: the bubble, then either a waiting line or the answer, its
// notes, quotes, sources and the two actions. Colours are fixed as they are resolved here, which
// is why a change of appearance needs new rows.
QWidget *MeetingQuestionDock::messageRow(const MeetingChatMessage &m)
{
    auto *row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("meetings.dock.message.") + m.id.uuidString());
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(18);
    auto *questionRow = new QHBoxLayout;
    // At least 28 points stay free on the left, and the stretch pushes the bubble to the right
    // edge.
    questionRow->addSpacing(28);
    questionRow->addStretch(1);
    questionRow->addWidget(new MeetingDockQuestionBubble(m.question, row), 0, Qt::AlignVCenter);
    v->addLayout(questionRow);
    // The handlers below keep this copy of the id. The message itself belongs to a copy of the
    // conversation that is gone when a button is pressed.
    const Uuid message = m.id;
    // No answer yet: the row ends with the waiting line and has neither quotes nor actions.
    if (!m.result) {
        auto *pending = new QHBoxLayout;
        pending->setSpacing(Spacing::small);
        pending->addStretch(1);
        auto *spinner = new DelayedProgressView(std::chrono::milliseconds(250), false, row);
        pending->addWidget(spinner);
        auto *checking = new QLabel(dockText("Checking the conversation…"), row);
        checking->setObjectName(QStringLiteral("meetings.dock.pending"));
        checking->setFont(Typography::font(14));
        QPalette muted = checking->palette();
        muted.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel, Environment::appearance(this)));
        checking->setPalette(muted);
        pending->addWidget(checking);
        pending->addStretch(1);
        v->addLayout(pending);
        return row;
    }
    auto *answer = new SelectableMarkdownText(row);
    answer->setObjectName(QStringLiteral("meetings.dock.answer"));
    answer->setChat(true);
    answer->setMarkdown(m.result->answer);
    v->addWidget(answer);
    if (m.result->coveredUntil)
        v->addWidget(noteLabel(coverageText(*m.result->coveredUntil), QFont::Normal, row));
    // gapText() would read an empty list as pending speech, so the emptiness test belongs here.
    if (m.result->gaps && !m.result->gaps->empty())
        v->addWidget(noteLabel(gapText(*m.result->gaps), QFont::Normal, row));
    if (!m.result->citations.empty()) {
        auto *chips = new QWidget(row);
        chips->setObjectName(QStringLiteral("meetings.dock.quotes"));
        auto *flow = new FlowLayout(chips, 8, 6, false);
        flow->setContentsMargins(Spacing::flush);
        for (std::size_t n = 0; n < m.result->citations.size(); ++n) {
            // The chip names who spoke and when; the passage itself is the card's.
            auto *pill = new MeetingQuotePill(MeetingQuote::chipLabel(m.result->citations[n]), true, chips);
            // The index identifies the citation when the chip is pressed, and the chip is the
            // anchor of the popover. Capturing it is possible because the connection ends with the
            // chip, its sender.
            connect(pill, &QAbstractButton::clicked, this, [this, message, n = int(n), pill] { openQuote(message, n, pill); });
            flow->addWidget(pill);
        }
        v->addWidget(chips);
    }
    if (m.seriesResult && m.seriesResult->coverage.limited)
        v->addWidget(noteLabel(dockText("Based on selected evidence from completed meetings."), QFont::Normal, row));
    if (m.seriesResult && !m.seriesResult->citations.empty()) {
        auto *sources = new QVBoxLayout;
        sources->setSpacing(Spacing::xxSmall);
        sources->addWidget(noteLabel(dockText("Sources"), QFont::Medium, row));
        auto *rows = new QVBoxLayout;
        rows->setSpacing(0);
        for (std::size_t n = 0; n < m.seriesResult->citations.size(); ++n) {
            if (n > 0) {
                auto *divider = new QFrame(row);
                divider->setFrameShape(QFrame::HLine);
                divider->setFrameShadow(QFrame::Plain);
                QPalette line = divider->palette();
                line.setColor(QPalette::WindowText, SystemColors::color(SystemColor::separator, Environment::appearance(this)));
                divider->setPalette(line);
                rows->addWidget(divider);
            }
            // The opening comes from the cache, so a rebuilt row continues with the state its
            // source had before. Here n is the index in the citations, which openSource() uses
            // again.
            const std::shared_ptr<SeriesSourceOpening> opening = sourceOpening(message, int(n));
            if (!opening)
                continue;
            // The row is given the very opening that m_sources holds; cancelSourcesOffScreen()
            // matches rows and requests by that address.
            auto *sourceRow = new SeriesSourceRow(*opening, row);
            connect(sourceRow, &QAbstractButton::clicked, this, [this, message, n = int(n), sourceRow] { openSource(message, n, sourceRow); });
            rows->addWidget(sourceRow);
        }
        sources->addLayout(rows);
        v->addLayout(sources);
    }
    auto *actions = new QHBoxLayout;
    actions->setSpacing(14);
    actions->addStretch(1);
    // Captures by reference, which works because it is called only before this function returns.
    const auto actionButton = [&](const QString &symbol, const char *title, const char *name) {
        const QColor muted = SystemColors::color(SystemColor::secondaryLabel, Environment::appearance(this));
        auto *button = new QPushButton(Icons::symbolIcon(symbol, muted), dockText(title), row);
        button->setObjectName(QLatin1String(name));
        button->setFlat(true);
        button->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, muted);
        button->setPalette(palette);
        actions->addWidget(button);
        return button;
    };
    // Passes the id instead of the text, so copyAnswer() takes the answer from the store at the
    // time of the press.
    connect(actionButton(QStringLiteral("doc.on.doc"), "Copy answer", "meetings.dock.copy"), &QPushButton::clicked, this,
            [this, message] { copyAnswer(message); });
    connect(actionButton(QStringLiteral("arrow.turn.down.right"), "Follow up", "meetings.dock.followUp"), &QPushButton::clicked, this,
            [this] { m_composer->setFocus(Qt::OtherFocusReason); });
    actions->addStretch(1);
    v->addLayout(actions);
    return row;
}

std::vector<QString> MeetingQuestionDock::suggestedQuestions(bool series)
{
    // These texts serve both as the labels and as the questions asked, so they go out in the
    // language of the interface.
    if (series)
        return {dockText("How have our decisions changed?"), dockText("What work is still open?")};
    return {dockText("What did we decide?"), dockText("What are the next steps, and who owns them?"),
            dockText("What questions are still unresolved?"), dockText("Give me a short recap of this meeting.")};
}

void MeetingQuestionDock::renderSuggestions(bool series)
{
    const std::vector<QString> questions = suggestedQuestions(series);
    // The list depends on the scope alone. Leaving equal buttons in place keeps their hover and
    // focus through the frequent renders, and also protects a button whose own click set off the
    // render.
    if (questions == m_suggested)
        return;
    m_suggested = questions;
    // The suggestions are the direct push button children; the heading is a label and stays.
    // Deleting a button also takes it out of its layout.
    for (QPushButton *b : m_suggestions->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        delete b;
    for (const QString &question : questions) {
        auto *button = new MeetingDockSuggestion(question, m_suggestions);
        connect(button, &QPushButton::clicked, this, [this, question] {
            // The suggestion becomes the draft; it is sent when it may be.
            if (const auto k = key()) {
                // send() reads the draft from the store, so it has to be stored first. If sending
                // is not possible, for instance while another answer runs, the question remains in
                // the field.
                m_store.setDraft(question, *k);
                send();
            }
        });
        m_suggestionList->addWidget(button);
    }
}

void MeetingQuestionDock::copyAnswer(const Uuid &message)
{
    const auto k = key();
    if (!k)
        return;
    for (const MeetingChatMessage &m : m_store.conversation(*k).messages) {
        // An unknown id or a question without an answer copies nothing.
        if (m.id != message || !m.result)
            continue;
        // A host function takes the place of the system clipboard; the text is not written to
        // both.
        if (m_actions.copyText) {
            m_actions.copyText(m.result->answer);
        } else if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(m.result->answer);
        }
        return;
    }
}

void MeetingQuestionDock::openQuote(const Uuid &message, int n, QWidget *anchor)
{
    const auto k = key();
    if (!k || !m_target || n < 0)
        return;
    // Built like the path of a source, from the message id and the citation index, but kept in a
    // cache of its own.
    const QString path = message.uuidString() + QLatin1Char('/') + QString::number(n);
    // Inserts an empty entry for an unknown path, which has to be filled or taken out again below.
    std::shared_ptr<MeetingQuote> &quote = m_quotes[path];
    if (!quote) {
        for (const MeetingChatMessage &m : m_store.conversation(*k).messages) {
            if (m.id == message && m.result && n < int(m.result->citations.size())) {
                // A jump shows the cited words: the card and the dock close first, the launcher keeps the keys.
                const QPointer<MeetingQuestionDock> self(this);
                const auto leave = [self] {
                    if (!self)
                        return;
                    self->m_quotePopover->hide();
                    // Without motion, so the panel does not lie over the text while the page moves
                    // to the words.
                    self->closeDock(false, true);
                };
                // Each jump carries its own copy of the host's function and can still call it
                // after leave(), without reading anything from the dock.
                MeetingQuote::Jumps jumps{[leave, jump = m_actions.jump](std::int64_t turn) {
                                              leave();
                                              if (jump)
                                                  jump(turn);
                                          },
                                          [leave, live = m_actions.liveJump](const QUuid &segment) {
                                              leave();
                                              if (live)
                                                  live(segment);
                                          }};
                quote = std::make_shared<MeetingQuote>(m.result->citations[std::size_t(n)], m_target->meetingID,
                                                       m_actions.resolveLiveSource, jumps);
            }
        }
    }
    if (!quote) {
        // No such citation: the empty entry goes again, since setTarget() and render() call
        // through every quote in the map.
        m_quotes.erase(path);
        return;
    }
    // Set at each opening, also for a cached quote, so the card works with the transcript the
    // target has now.
    quote->setContext(m_target->transcript.value_or(QString()), m_target->liveSourceIDs);
    m_quoteCard->present(quote);
    quote->show();
    m_quotePopover->showAt(anchor);
    // The keyboard follows into the card when it is there to use.
    if (m_quotePopover->isVisible() && m_quoteCard->jumpButton()->isVisibleTo(m_quoteCard))
        m_quoteCard->jumpButton()->setFocus(Qt::PopupFocusReason);
}

QString MeetingQuestionDock::threadSummary(const MeetingChatArchive::Thread &thread)
{
    // A thread without messages is named after its draft, so a conversation that was begun but not
    // sent can still be told apart in the menu.
    return QuestionDockScope::conversationTitle(thread.messages.empty() ? thread.draft : thread.messages.front().question);
}

std::vector<Command> MeetingQuestionDock::conversationCommands(MeetingChatStore &store, const QString &key, std::function<void()> afterNew,
                                                               std::function<void()> askDelete)
{
    std::vector<Command> commands;
    // The actions keep this pointer, so the store has to outlive the menu that holds the commands.
    MeetingChatStore *chat = &store;
    Command fresh;
    fresh.title = fresh.id = dockText("New conversation");
    fresh.icon = QStringLiteral("plus");
    // Works on the key the menu was built for, not on the one current at the click. The menu is
    // built again in each render() with a key, which keeps the two in step.
    fresh.action = [chat, key, afterNew] {
        chat->startNewThread(key);
        if (afterNew)
            afterNew();
    };
    commands.push_back(std::move(fresh));
    const auto help = [](const MeetingChatArchive::Thread &t) {
        return threadSummary(t) + QLatin1Char('\n') + Strings::CatalogueDates::abbreviatedDateShortTime(t.createdAt);
    };
    const std::vector<MeetingChatArchive::Thread> visible = store.visibleThreads(key);
    // The separator is added with the list, so an empty archive leaves no stray line under the
    // first command.
    if (!visible.empty()) {
        commands.push_back(Command::separatorLine());
        Command list;
        list.title = list.id = dockText("Conversations");
        list.icon = QStringLiteral("clock.arrow.circlepath");
        const auto active = store.activeThread(key);
        for (const MeetingChatArchive::Thread &t : visible) {
            Command entry;
            entry.title = threadSummary(t);
            // The id comes from the thread and not from its title, because two conversations may
            // begin with the same question.
            entry.id = t.id.uuidString();
            entry.help = help(t);
            entry.icon = QStringLiteral("app.meetings");
            // There may be no active thread, in which case none of the entries is checked.
            entry.checked = active && active->id == t.id;
            // The thread id is copied into the action, as the loop variable and its list end with
            // this function.
            entry.action = [chat, key, id = t.id] { chat->openThread(id, key); };
            list.children.push_back(std::move(entry));
        }
        commands.push_back(std::move(list));
    }
    const std::vector<MeetingChatArchive::Thread> deleted = store.deletedThreads(key);
    if (!deleted.empty()) {
        Command list;
        list.title = list.id = dockText("Recently deleted conversations");
        list.icon = QStringLiteral("trash");
        for (const MeetingChatArchive::Thread &t : deleted) {
            Command entry;
            entry.title = Strings::TextLookup::format("Restore: %@", {threadSummary(t)});
            entry.id = t.id.uuidString();
            entry.help = help(t);
            entry.icon = QStringLiteral("arrow.uturn.backward");
            entry.action = [chat, key, id = t.id] { chat->restoreThread(id, key); };
            list.children.push_back(std::move(entry));
        }
        commands.push_back(std::move(list));
    }
    // With no visible conversation there is nothing to delete, so the command is left out instead
    // of being disabled.
    if (!visible.empty()) {
        commands.push_back(Command::separatorLine());
        Command remove;
        remove.title = remove.id = dockText("Delete");
        remove.icon = QStringLiteral("trash");
        remove.action = [askDelete] {
            if (askDelete)
                askDelete();
        };
        commands.push_back(std::move(remove));
    }
    return commands;
}

void MeetingQuestionDock::confirmDelete()
{
    const auto k = key();
    if (!k)
        return;
    bool confirmed = false;
    if (m_actions.confirmDelete) {
        // A host function replaces the dialog and its answer is final.
        confirmed = m_actions.confirmDelete(this);
    } else {
        // The house sheet; Return does not delete, only the button itself does.
        AppDialogPresentation box(dockText("Delete conversation"), false, false, this);
        box.setObjectName(QStringLiteral("ostrel.meeting-chat.delete"));
        box.setMessageText(dockText("Move this conversation to Recently deleted conversations? You can restore it from conversation options."));
        box.addAction(dockText("Cancel"), ButtonRole::cancel, [] {});
        // Only this action sets the flag, so cancelling or leaving the dialog in another way
        // deletes nothing. The reference to the local holds because exec() returns before the
        // function does.
        box.addAction(dockText("Delete conversation"), ButtonRole::destructive, [&confirmed] { confirmed = true; })
            ->setObjectName(QStringLiteral("ostrel.meeting-chat.delete.confirm"));
        // Runs its own event loop: renders, answers and a new target can arrive before it returns.
        box.exec();
    }
    // The key may have changed while the question was open: delete in the current one.
    if (const auto now = key(); confirmed && now)
        m_store.deleteActiveThread(*now);
}

bool MeetingQuestionDock::canSend() const
{
    const auto k = key();
    if (!k || !canAsk())
        return false;
    // A copy taken at one moment, so the three tests below look at the same draft and busy state.
    const MeetingChatStore::Conversation c = m_store.conversation(*k);
    // The limit counts the draft as typed, like the warning under the field.
    return !c.busy && !c.draft.trimmed().isEmpty() && MeetingChatStore::questionLength(c.draft) <= MeetingChatStore::kMaxQuestionLength;
}

void MeetingQuestionDock::send()
{
    const auto k = key();
    if (!k || !canSend())
        return;
    // The draft is taken from the store, which the field's textChanged handler keeps up to date;
    // only the trimmed text is asked.
    const QString question = m_store.conversation(*k).draft.trimmed();
    // Set before ask(), so that the render it causes scrolls to the new question even if the
    // reader had scrolled away.
    m_followingLatest = true;
    m_store.ask(*k, question, true, MeetingAskMode::question);
    m_composer->setFocus(Qt::OtherFocusReason);
}

bool MeetingQuestionDock::eventFilter(QObject *watched, QEvent *event)
{
    // The launcher has this filter before the conversation and the button are made, hence the
    // tests of both pointers.
    if (m_conversation && watched == m_conversation->viewport() && event->type() == QEvent::Resize && m_showLatest)
        placeShowLatest();
    if (watched == m_launcher && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Acts on the press and consumes it, so the button does not produce a click of its own
            // that would open the dock a second time.
            openDock(false);
            return true;
        }
    }
    // What a key sets off on these buttons happens without motion; a pointer's does not.
    if (watched == m_close || watched == m_launcher) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: m_keyEvent = true; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        // Leaving the button with a key still held must not mark the next pointer click as a
        // key's.
        case QEvent::FocusOut: m_keyEvent = false; break;
        default: break;
        }
    }
    // Return sends; Shift+Return keeps its new line.
    if (watched == m_composer && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Enter is the one on the number pad. The event is consumed even when send() refuses,
        // so plain Return never adds a line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MeetingQuestionDock::render()
{
    const auto k = key();
    // Nothing to ask about and nothing live: no dock at all.
    setVisible(k.has_value() && canAsk());
    // The dock is hidden, and its widgets keep their last content until a target with a key
    // arrives.
    if (!k)
        return;
    // Tells the handlers of the field and the scope tabs that a change comes from here and not
    // from the user. It is cleared at the end, so the code in between must not return early.
    m_rendering = true;
    const MeetingChatStore::Conversation c = m_store.conversation(*k);
    // For a new key the busy state is only noted. Compared with that of the previous conversation,
    // a switch from a busy one to an idle one would pass for an answer that had just arrived.
    if (m_busyKey != k) {
        m_busyKey = k;
        m_wasBusy = c.busy;
        m_answerArrivedWhileClosed = false;
    }
    // Busy before, idle now and closed: something finished out of sight, and the next opening goes
    // to the end of the conversation.
    if (m_wasBusy && !c.busy && !c.isPresented)
        m_answerArrivedWhileClosed = true;
    m_wasBusy = c.busy;
    // Has to be worked out before m_wasOpen takes the new value in the next lines.
    const bool opening = c.isPresented && !m_wasOpen;
    if (c.isPresented != m_wasOpen) {
        m_wasOpen = c.isPresented;
        if (!c.isPresented)
            m_dragOffset = 0;
        // The surface has another fill and corner radius when open, so it is repainted besides
        // getting a new frame.
        update();
        Q_EMIT frameChanged();
    }
    // Quotes and sources are kept for the next opening but told that they are not on screen at
    // present.
    if (!c.isPresented) {
        for (auto &[path, quote] : m_quotes)
            quote->setPresentationActive(false);
        for (auto &[path, opening] : m_sources)
            opening->setPresentationActive(false);
    }
    m_launcher->setVisible(!c.isPresented);
    m_resume->setVisible(!c.messages.empty() || c.error.has_value());
    m_boundary->setActive(c.isPresented);
    // The identity comes before the activation, so the observation is tied to this conversation
    // when it starts.
    m_scrollObservation->setIdentity(*k);
    m_scrollObservation->setActive(c.isPresented);
    const QString prompt = m_target->scope().prompt(m_target->canReturnToAnswer, !c.messages.empty());
    m_launcher->setText(prompt);
    // One prompt serves the closed bar, the button's hidden text and accessible name, and the open
    // field, so the dock reads the same in both states.
    m_launcherPrompt->setText(prompt);
    m_launcher->setAccessibleName(prompt);
    static_cast<QuestionField *>(m_composer)->setPrompt(prompt);
    m_composer->setAccessibleName(prompt);
    m_panel->setVisible(c.isPresented);
    m_heading->setText(m_target->scope().seriesScoped() ? dockText("Series chat") : dockText("Meeting chat"));
    m_title->setText(m_target->title);
    m_title->setVisible(!m_target->title.isEmpty());
    // A choice of scope makes sense only with both a series and a meeting; a target with one of
    // them has a single scope.
    const bool scopeTabs = m_target->seriesID.has_value() && !m_target->meetingID.isEmpty();
    m_scope->setVisible(scopeTabs);
    if (scopeTabs)
        m_scope->setObjectName(QStringLiteral("meeting.chat.scope.") + *m_target->seriesID);
    m_scope->refresh();
    m_back->setVisible(m_target->canReturnToAnswer);
    // Built again on each render, so the list of threads, the check mark and the key inside the
    // actions are current.
    m_options->setCommands(conversationCommands(m_store, *k, [this] { m_composer->setFocus(Qt::OtherFocusReason); }, [this] { confirmDelete(); }));
    m_warning->setVisible(m_store.archive().storageFailed());

    {
        const auto active = m_store.activeThread(*k);
        // The area is the key together with the active thread: opening another thread under the
        // same key counts as a switch as well.
        const QString area = *k + QLatin1Char('\x1f') + (active ? active->id.uuidString() : QString());
        const bool switched = area != m_area;
        if (switched) {
            m_area = area;
            m_freshArea = true;
        }
        QScrollBar *bar = m_conversation->verticalScrollBar();
        // Position and height are read before the rows change, as rebuilding them alters both.
        const int kept = bar->value();
        const int before = m_content->sizeHint().height();
        const bool changed = renderConversation(c);
        if (changed) {
            // Measured now, so the end is where the new text ends.
            const int width = m_conversation->viewport()->width();
            // Runs the layout now instead of in the event loop, so the heights asked for next
            // include the new rows.
            m_messages->activate();
            // Wrapped text is as high as its width demands, so the height is asked for the width
            // of the viewport; the plain size hint would assume another width.
            const int height = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
            // Sized by hand, so the scroll bar has its new range before the position is set below.
            // The content is at least as high as the viewport.
            m_content->resize(width, std::max(height, m_conversation->viewport()->height()));
            // Compared with the earlier size hint and not with the height just set, which may have
            // been raised to that of the viewport.
            const bool grew = m_content->sizeHint().height() > before;
            if (switched) {
                // Another thread's area starts at its top (below).
            } else if (m_followingLatest) {
                scrollToLatest();
            } else {
                // The reader keeps their place; new text below says so.
                bar->setValue(kept);
                // Only growth is announced: a rebuild for new colours or a shorter conversation
                // does not bring up the button.
                if (grew && c.isPresented) {
                    placeShowLatest();
                    m_showLatest->show();
                    m_showLatest->raise();
                }
            }
        }
        // A conversation switched to starts at its top. The first later change within it ends that
        // state, and the view may follow the newest answer again.
        if (switched)
            bar->setValue(0);
        else if (changed)
            m_freshArea = false;
    }
    // Comes after the rows were rebuilt and measured, and overrides the kept position for this one
    // opening.
    if (opening && m_answerArrivedWhileClosed) {
        m_answerArrivedWhileClosed = false;
        scrollToLatest();
    }
    m_rows->setVisible(!c.messages.empty());
    m_deleted->setVisible(m_store.canUndoDelete(*k));
    // Read again here for the failed question, which belongs to the thread and not to the
    // conversation's state.
    const auto thread = m_store.activeThread(*k);
    const QuestionDockScope scope = m_target->scope();
    // Text to ask about: the transcript, or finalized live words.
    const bool askReady = scope.hasTranscriptText();
    m_failure->setVisible(c.error.has_value());
    m_failedQuestion->setText(thread && thread->failedQuestion ? *thread->failedQuestion : QString());
    m_failedQuestion->setVisible(thread && thread->failedQuestion);
    m_error->setText(c.error.value_or(QString()));
    // A series can be asked without a transcript of this meeting; a question about the meeting
    // alone needs its text.
    m_retry->setEnabled(!c.busy && (scope.seriesScoped() || askReady));
    // Only when the text differs: setPlainText() moves the cursor to the start and clears the undo
    // history, which would disturb typing, since each typed character comes back through the
    // store.
    if (m_composer->toPlainText() != c.draft)
        m_composer->setPlainText(c.draft);
    const bool askable = canAsk();
    m_composer->setEnabled(askable);
    m_send->setEnabled(canSend());
    // Send and stop share one place in the bar, and the busy state decides which of them is there.
    m_send->setVisible(!c.busy);
    m_stop->setVisible(c.busy);
    m_tooLong->setVisible(c.isPresented && MeetingChatStore::questionLength(c.draft) > MeetingChatStore::kMaxQuestionLength);
    // Ready to answer: a series, or transcript text to ask about.
    const bool quickReady = askable && (scope.seriesScoped() || askReady);
    // Stricter than the send button: a live capture with no finalized words yet keeps these two
    // disabled, unless the scope is the series.
    m_catchUp->setActionEnabled(!c.busy && quickReady);
    m_suggest->setActionEnabled(!c.busy && quickReady);
    const bool live = m_target->liveTranscript;
    m_quick->setVisible(live);
    m_readiness->setVisible(live && !quickReady);
    // The readiness note and the suggestions exclude each other. Live without text shows the note;
    // live with text, or a finished meeting, shows the suggestions until there is a message or an
    // error.
    m_suggestions->setVisible(!(live && !quickReady) && c.messages.empty() && !c.error);
    renderSuggestions(scope.seriesScoped());
    // From here on, changes in the field and the tabs are the user's again.
    m_rendering = false;
    // Rows may have moved or gone, but their places are known only after layout, so the check is
    // left to the timer.
    m_sourceCheck->start();
}

} // namespace ostrel

namespace ostrel {

// Ends the connections through which children could still call into the dock. The remaining
// children are deleted by the QWidget base class, when the dock's own members no longer exist.
MeetingQuestionDock::~MeetingQuestionDock()
{
    // Its last report (a scroll that ends with the dock) must find the dock whole.
    delete m_scrollObservation;
    // The popovers go with the dock and their cards with them: their closing is not a dismissal.
    m_quotePopover->disconnect(this);
    m_sourcePopover->disconnect(this);
}

void MeetingQuestionDock::scrollToLatest()
{
    // The maximum is right only once the content has its new size, which render() sees to before
    // it calls this.
    m_conversation->verticalScrollBar()->setValue(m_conversation->verticalScrollBar()->maximum());
}

QColor MeetingQuestionDock::launcherSymbolColor() const
{
    return SystemColors::color(SystemColor::label, Environment::appearance(this));
}

QColor MeetingQuestionDock::headerSymbolColor() const
{
    return ColorTokens::dockSecondaryForeground().resolve(Environment::appearance(this));
}

void MeetingQuestionDock::paintSymbols()
{
    // Drawn in the colours of the dock's own appearance, again whenever it changes: a symbol
    // drawn once in the colours of its first appearance goes dark on a dark dock.
    const Appearance appearance = Environment::appearance(this);
    // The pixmaps are drawn for the pixel density of the screen, so the symbols stay sharp on
    // scaled displays.
    const double ratio = devicePixelRatioF();
    m_launcherSymbol->setPixmap(Icons::pixmap(QStringLiteral("bubble.left"), 16, launcherSymbolColor(), false, ratio));
    m_chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron.up"), 11, launcherSymbolColor(), false, ratio));
    m_chatIcon->setPixmap(Icons::pixmap(QStringLiteral("bubble.left"), 16, headerSymbolColor(), false, ratio));
    const auto paint = [](QWidget *w, QPalette::ColorRole role, const QColor &colour) {
        QPalette palette = w->palette();
        palette.setColor(role, colour);
        w->setPalette(palette);
    };
    const QColor muted = ColorTokens::dockSecondaryForeground().resolve(appearance);
    paint(m_error, QPalette::WindowText, muted);
    paint(m_launcherPrompt, QPalette::WindowText, muted);
    paint(m_title, QPalette::WindowText, muted);
    paint(m_resume, QPalette::WindowText, ColorTokens::readableLinkColor().resolve(appearance));
    // Found by the object name given in the constructor, and used without a null test: the names
    // in both places have to stay the same.
    paint(m_suggestions->findChild<QLabel *>(QStringLiteral("meetings.dock.suggestions.heading")), QPalette::WindowText, muted);
    paint(m_readiness, QPalette::WindowText, muted);
    paint(m_deleted->findChild<QLabel *>(QStringLiteral("meetings.dock.deletedText")), QPalette::WindowText, muted);
    paint(m_retry, QPalette::ButtonText, ColorTokens::readableLinkColor().resolve(appearance));
}

void MeetingQuestionDock::paintEvent(QPaintEvent *)
{
    // The chat surface's launcher look while closed. Open, the panel keeps the window's colour:
    // on the chat fill (the text background) the question bubbles would not show.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool open = isOpen();
    const Appearance appearance = Environment::appearance(this);
    const Surfaces::ChatSurface surface = Surfaces::meetingChatSurface(true);
    // The same radii as elsewhere in the dock: 16 for the wash of the bottom section, 12 for the
    // launcher's click shape and focus ring.
    const double radius = open ? 16 : 12;
    // Half the border width, so that the stroke, which is centred on the path, lies wholly within
    // the dock.
    const double inset = surface.borderWidth / 2;
    p.setPen(QPen(surface.border.resolve(appearance), surface.borderWidth));
    p.setBrush(open ? palette().color(QPalette::Window) : surface.fill.resolve(appearance));
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

void MeetingQuestionDock::placeShowLatest()
{
    // Centred over the bottom edge of the conversation, 8 points up.
    const QRect view = m_conversation->viewport()->geometry();
    const QSize size = m_showLatest->sizeHint();
    // QRect::bottom() is the last row inside the rectangle, hence the 1 added. A viewport 200 high
    // from y = 0 and a button 24 high give y = 199 + 1 - 8 - 24 = 168, so the button ends at 192.
    m_showLatest->setGeometry(view.center().x() - size.width() / 2, view.bottom() + 1 - 8 - size.height(), size.width(), size.height());
}

// Cancels the requests of sources whose row has been removed, hidden or scrolled out of view. It
// runs from a zero timer after renders and scrolling, when the layout has settled.
void MeetingQuestionDock::cancelSourcesOffScreen()
{
    // The rows shown now, by their source; a row made again for the same source is the same row.
    std::map<const SeriesSourceOpening *, SeriesSourceRow *> rows;
    for (SeriesSourceRow *row : sourceRows())
        if (row->opening())
            rows[row->opening()] = row;
    QWidget *viewport = m_conversation->viewport();
    // Where the rows lie counts only once they are laid out on screen.
    const bool placed = m_conversation->isVisible();
    for (auto &[path, opening] : m_sources) {
        // Sources without a request are passed over, so their state does not change by being
        // scrolled away.
        if (!opening->busy())
            continue;
        const auto it = rows.find(opening.get());
        // A source with no row left is off screen straight away. Visibility is asked relative to
        // the content, so closing the dock does not by itself make a row count as hidden.
        bool onScreen = it != rows.end() && it->second->isVisibleTo(m_content);
        // Any overlap is enough: a row 40 high that starts at y = -30 still shows its last 10
        // points and keeps its request. While the conversation is hidden this test is skipped, as
        // positions then say nothing.
        if (onScreen && placed)
            onScreen = QRect(it->second->mapTo(viewport, QPoint(0, 0)), it->second->size()).intersects(viewport->rect());
        if (!onScreen)
            opening->cancelRequest();
    }
}

} // namespace ostrel

#include "moc_MeetingQuestionDock.cpp"
