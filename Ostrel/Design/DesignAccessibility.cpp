#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SmallViews.h"

#include <QtGui/QAccessibleObject>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFocusFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QListWidget>

#include <optional>
#include <utility>
#include <vector>

namespace ostrel::DesignAccessibility {

namespace {

constexpr char kRoleProperty[] = "ostrel.accessibleRole";
constexpr char kExpandedProperty[] = "ostrel.accessibleExpanded";
constexpr char kSelectedProperty[] = "ostrel.accessibleSelected";
constexpr char kCheckedProperty[] = "ostrel.accessibleChecked";
constexpr char kUnavailableProperty[] = "ostrel.accessibleUnavailable";
constexpr char kValueTextProperty[] = "ostrel.accessibleValueText";
constexpr char kCurrentRowProperty[] = "ostrel.accessibleCurrentRow";
constexpr char kDecorativeProperty[] = "ostrel.accessibleDecorative";
constexpr char kChoiceTextProperty[] = "ostrel.accessibleChoiceText";
constexpr char kHoldsDecorationProperty[] = "ostrel.accessibleHoldsDecoration";
constexpr char kControllerProperty[] = "ostrel.accessibleController";
constexpr char kConcealedProperty[] = "ostrel.accessibleConcealed";
constexpr char kSingleLineProperty[] = "ostrel.accessibleSingleLine";

std::optional<QAccessible::Role> chosenRole(const QWidget *w)
{
    const QVariant v = w->property(kRoleProperty);
    if (!v.isValid())
        return std::nullopt;
    return QAccessible::Role(v.toInt());
}

// The child widgets Qt reads as children (no windows, menus or focus frames, none of its own
// implementation parts), without the decorations: those are left out of the tree altogether.
QList<QWidget *> readChildren(const QWidget *w)
{
    QList<QWidget *> children;
    for (QObject *o : w->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (!child || child->isWindow() || qobject_cast<QFocusFrame *>(child) || qobject_cast<QMenu *>(child)
            || child->property(kDecorativeProperty).toBool())
            continue;
        const QString name = child->objectName();
        if (name == QLatin1String("qt_rubberband") || name == QLatin1String("qt_qmainwindow_extended_splitter")
            || name == QLatin1String("qt_spinbox_lineedit"))
            continue;
        children << child;
    }
    return children;
}

// A widget read with its children less its decorations.
class ReadWidget : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    int childCount() const override { return int(readChildren(widget()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = readChildren(widget());
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(readChildren(widget()).indexOf(static_cast<QWidget *>(child->object())));
    }
};

// A plain container, of no Qt class but QWidget: read as Qt reads it, less its decorations.
bool isPlainContainer(const QWidget *w)
{
    if (w->isWindow())
        return false;
    for (const QMetaObject *m = w->metaObject(); m && m != &QWidget::staticMetaObject; m = m->superClass())
        if (QByteArray(m->className()).startsWith('Q'))
            return false;
    return true;
}

// A widget whose own class is one of Qt's (not one of ours derived from it).
bool isQtClass(const QWidget *w)
{
    return QByteArray(w->metaObject()->className()).startsWith('Q');
}

bool holdsDecoration(const QWidget *w)
{
    if (w->property(kHoldsDecorationProperty).toBool())
        return true;
    for (const QObject *o : w->children())
        if (o->isWidgetType() && o->property(kDecorativeProperty).toBool())
            return true;
    return false;
}

// Whether the widget is the row the keyboard is on in a list that keeps the focus itself.
bool isFocusedCurrentRow(const QWidget *row)
{
    const QVariant v = row->property(kCurrentRowProperty);
    if (!v.toBool())
        return false;
    for (const QWidget *p = row->parentWidget(); p; p = p->parentWidget())
        if (p->hasFocus())
            return true;
    return false;
}

// Buttons and painted controls read with the role, states and actions of what they are: a switch
// as a check box, an expander's header with its expanded state, a section button as a page tab.
class ControlAccessible : public ReadWidget {
public:
    explicit ControlAccessible(QWidget *w) : ReadWidget(w, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        if (const auto chosen = chosenRole(widget()))
            return *chosen;
        if (qobject_cast<SettingsSwitch *>(widget()))
            return QAccessible::CheckBox;
        if (auto *b = button(); b && b->isCheckable() && !widget()->property(kExpandedProperty).isValid())
            return b->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAccessible::Role r = role();
        if (auto *sw = qobject_cast<SettingsSwitch *>(widget())) {
            s.checkable = true;
            s.checked = sw->isOn();
        } else if (auto *b = button(); b && b->isCheckable()) {
            s.checkable = true;
            s.checked = b->isChecked();
            // A tab is read by its selection.
            if (r == QAccessible::PageTab) {
                s.selectable = true;
                s.selected = b->isChecked();
            }
        }
        if (auto *b = button(); b && b->isDown())
            s.pressed = true;
        if (auto *quiet = qobject_cast<QuietActionButton *>(widget()); quiet && quiet->busy())
            s.busy = true;
        if (const QVariant selected = widget()->property(kSelectedProperty); selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        if (const QVariant checked = widget()->property(kCheckedProperty); checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        }
        if (isFocusedCurrentRow(widget()))
            s.focused = true;
        if (unavailable())
            s.disabled = true;
        // A button that opens a menu says so.
        if (r == QAccessible::ButtonMenu)
            s.hasPopup = true;
        if (r == QAccessible::Link)
            s.linked = true;
        const QVariant expanded = widget()->property(kExpandedProperty);
        if (expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
            s.collapsed = !expanded.toBool();
        }
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        // Qt reads a tooltip as the description; a tooltip that is the name is said once.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty() && own == text(QAccessible::Name))
            return {};
        if (t == QAccessible::Name && own.isEmpty()) {
            if (auto *b = button())
                own = QString(b->text()).remove(QLatin1Char('&'));
            // A text given another role (a heading) is still named by what it shows.
            else if (auto *label = qobject_cast<QLabel *>(widget()))
                own = Qt::mightBeRichText(label->text()) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
        }
        return own;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled() && !unavailable() && pressable())
            names << (role() == QAccessible::CheckBox ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    // A list that keeps the focus itself: its current row.
    QAccessibleInterface *focusChild() const override
    {
        if (widget()->hasFocus())
            for (QWidget *row : widget()->findChildren<QWidget *>())
                if (row->property(kCurrentRowProperty).toBool() && row->isVisible())
                    return QAccessible::queryAccessibleInterface(row);
        return QAccessibleWidget::focusChild();
    }
    void doAction(const QString &name) override
    {
        if (!widget()->isEnabled() || unavailable() || !pressable() || (name != pressAction() && name != toggleAction())) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (auto *b = button()) {
            b->click();
        } else {
            // A painted control answers Space as a press.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(widget(), &press);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
    bool unavailable() const { return widget()->property(kUnavailableProperty).toBool(); }
    bool pressable() const
    {
        switch (role()) {
        case QAccessible::Button:
        case QAccessible::ButtonMenu:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PageTab:
        case QAccessible::ListItem:
        case QAccessible::Link:
            return button() || qobject_cast<SettingsSwitch *>(widget());
        default:
            return false;
        }
    }
};

// A field's chrome hands its focus to its input (its focus proxy), and Qt would then read the
// chrome as focused too: only the input says it has the keyboard.
class FieldChromeAccessible : public QAccessibleWidget {
public:
    explicit FieldChromeAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Border) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;
        return s;
    }
};

class RowAccessible : public ReadWidget {
public:
    explicit RowAccessible(QWidget *w) : ReadWidget(w, QAccessible::ListItem) {}
    QAccessible::Role role() const override
    {
        if (const auto chosen = chosenRole(widget()))
            return *chosen;
        return static_cast<RowPillWidget *>(widget())->actsAsButton() ? QAccessible::Button : QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        auto *row = static_cast<RowPillWidget *>(widget());
        s.selectable = true;
        s.selected = row->selected();
        if (const QVariant checked = row->property(kCheckedProperty); checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        }
        if (isFocusedCurrentRow(row))
            s.focused = true;
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (static_cast<RowPillWidget *>(widget())->actsAsButton())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        auto *row = static_cast<RowPillWidget *>(widget());
        if (name == pressAction() && row->actsAsButton()) {
            row->tap();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    // The row's children read as one element.
    int childCount() const override { return static_cast<RowPillWidget *>(widget())->actsAsButton() ? 0 : ReadWidget::childCount(); }
    // A row-button without a name of its own is named by the texts it shows.
    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty() || !static_cast<RowPillWidget *>(widget())->actsAsButton())
            return own;
        QStringList texts;
        for (const QLabel *label : widget()->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(widget()))
                continue;
            const QString shown = label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
            if (!shown.isEmpty())
                texts << shown;
        }
        return texts.join(QStringLiteral(", "));
    }
};

class MeterAccessible : public QAccessibleWidget {
public:
    explicit MeterAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            if (const QVariant value = widget()->property(kValueTextProperty); value.isValid())
                return value.toString();
            return widget()->accessibleDescription();
        }
        // Qt's AT-SPI bridge passes no value text on (only a number): the description carries it.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            if (const QVariant value = widget()->property(kValueTextProperty); value.isValid())
                return value.toString();
        return QAccessibleWidget::text(t);
    }
};

// A picture that says nothing the words beside it do not: assistive technology is told it is not
// there (Qt 6.4 has no way to leave a widget out of the tree).
class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Content under a covering screen: not there, and its children out of reach.
class ConcealedAccessible : public DecorativeAccessible {
public:
    using DecorativeAccessible::DecorativeAccessible;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

// The Qt widget whose own reading is being asked for while it is wrapped (see QtWidgetReading).
QObject *g_wrapping = nullptr;

bool isDecoration(const QAccessibleInterface *face)
{
    const QObject *o = face ? face->object() : nullptr;
    return o && o->isWidgetType() && o->property(kDecorativeProperty).toBool();
}

// A widget of Qt's own read as Qt reads it, less two faults of that reading: the decorations the
// widget holds (a field's symbol) are left out of its children, where Qt lists them as nodes
// without a role; and a line edit's placeholder is no description (Qt gives it as one when the
// field has none of its own, so that a field named by its prompt is said twice) but names a field
// that has no other name.
class QtWidgetReading : public QAccessibleInterface {
public:
    explicit QtWidgetReading(QAccessibleInterface *qtReading)
        : m_object(qtReading->object()), m_qt(qtReading), m_qtID(QAccessible::uniqueId(qtReading))
    {
    }
    ~QtWidgetReading() override
    {
        if (qt())
            QAccessible::deleteAccessibleInterface(m_qtID);
    }

    bool isValid() const override { return qt() && qt()->isValid(); }
    // Never through Qt's reading: at the program's end the cache may have let that go first.
    QObject *object() const override { return m_object; }
    QWindow *window() const override { return qt() ? qt()->window() : nullptr; }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return qt() ? qt()->relations(match) : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
    }
    QAccessibleInterface *focusChild() const override { return qt() ? qt()->focusChild() : nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *at = qt() ? qt()->childAt(x, y) : nullptr;
        return isDecoration(at) ? nullptr : at;
    }
    QAccessibleInterface *parent() const override { return qt() ? qt()->parent() : nullptr; }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> read = children();
        return index >= 0 && index < read.size() ? read.at(index) : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface *>(child)));
    }
    QString text(QAccessible::Text t) const override
    {
        const auto *field = qobject_cast<const QLineEdit *>(m_object.data());
        if (field && t == QAccessible::Description)
            return !field->accessibleDescription().isEmpty() ? field->accessibleDescription() : field->toolTip();
        const QString said = qt() ? qt()->text(t) : QString();
        if (field && t == QAccessible::Name && said.isEmpty())
            return field->placeholderText();
        // A picker given a name of its own is read by it, its choice as its value: Qt reads a
        // picker on this desktop by the choice it shows.
        if (const auto *picker = qobject_cast<const QComboBox *>(m_object.data());
            picker && !picker->isEditable() && !picker->accessibleName().isEmpty()) {
            if (t == QAccessible::Name)
                return picker->accessibleName();
            if (t == QAccessible::Value) {
                const QVariant text = picker->currentData(Qt::AccessibleTextRole);
                return text.isValid() ? text.toString() : picker->currentText();
            }
        }
        // A picker that reads its choice reads the choice's own accessible text where it has one.
        if (const auto *picker = qobject_cast<const QComboBox *>(m_object.data());
            picker && !picker->isEditable() && (t == QAccessible::Name || t == QAccessible::Value) && said == picker->currentText())
            if (const QVariant text = picker->currentData(Qt::AccessibleTextRole); text.isValid())
                return text.toString();
        return said;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (qt())
            qt()->setText(t, text);
    }
    QRect rect() const override { return qt() ? qt()->rect() : QRect(); }
    QAccessible::Role role() const override { return qt() ? qt()->role() : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s = qt() ? qt()->state() : QAccessible::State();
        // A text view that takes one line (Return submits it) is no multi-line field.
        if (m_object && m_object->property(kSingleLineProperty).toBool())
            s.multiLine = false;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override { return qt() ? qt()->interface_cast(type) : nullptr; }

private:
    // Qt's reading while the cache still holds it.
    QAccessibleInterface *qt() const
    {
        QAccessibleInterface *held = QAccessible::accessibleInterface(m_qtID);
        return held == m_qt ? held : nullptr;
    }
    QList<QAccessibleInterface *> children() const
    {
        QList<QAccessibleInterface *> read;
        QAccessibleInterface *reading = qt();
        for (int i = 0, n = reading ? reading->childCount() : 0; i < n; ++i)
            if (QAccessibleInterface *child = reading->child(i); child && !isDecoration(child))
                read << child;
        return read;
    }

    QPointer<QObject> m_object;
    QAccessibleInterface *m_qt;
    QAccessible::Id m_qtID;
};

// Qt's own reading of `object`, asked for once more inside, where this factory leaves it to Qt.
QAccessibleInterface *qtWidgetReading(QObject *object)
{
    QObject *const outer = std::exchange(g_wrapping, object);
    QAccessibleInterface *qtReading = QAccessible::queryAccessibleInterface(object);
    g_wrapping = outer;
    return qtReading ? new QtWidgetReading(qtReading) : nullptr;
}

// The program as assistive technology reads it. Qt's own leaves popup windows out of its windows
// while their windows name the program as their parent, so a screen reader walking the program
// never finds a shown menu, picker or panel; here a popup shown is one of the windows.
class ProgramAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(windows().indexOf(child->object())) : -1;
    }
    QAccessibleInterface *child(int index) const override
    {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }

private:
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Desktop || (window->type() == Qt::Popup && !window->isVisible()))
                continue;
            if (QAccessibleInterface *root = window->accessibleRoot(); root && root->object())
                list.append(root->object());
        }
        return list;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (object && object == qApp && className == QLatin1String(object->metaObject()->className()))
        return new ProgramAccessible;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String(object->metaObject()->className()) && widget->property(kConcealedProperty).toBool())
        return new ConcealedAccessible(widget);
    if (className == QLatin1String(object->metaObject()->className()) && widget->property(kDecorativeProperty).toBool())
        return new DecorativeAccessible(widget);
    if (className == QLatin1String("ostrel::RowPillWidget"))
        return new RowAccessible(widget);
    if (className == QLatin1String("ostrel::AppTextField"))
        return new FieldChromeAccessible(widget);
    // Read first as the object's own class: a later, more general name finds the same answer.
    if (className == QLatin1String(object->metaObject()->className())
        && (qobject_cast<SettingsSwitch *>(widget) || widget->property(kRoleProperty).isValid() || widget->property(kExpandedProperty).isValid()
            || widget->property(kSelectedProperty).isValid() || widget->property(kCheckedProperty).isValid()
            || widget->property(kUnavailableProperty).isValid()))
        return new ControlAccessible(widget);
    if (className == QLatin1String("ostrel::InputLevelMeter")
        || (className == QLatin1String(object->metaObject()->className()) && widget->property(kValueTextProperty).isValid()))
        return new MeterAccessible(widget);
    // The design's action buttons: a tooltip that is the name is said once, and the spinner they
    // hold for show stays out of the tree.
    if (className == QLatin1String(object->metaObject()->className())
        && (qobject_cast<DetailActionButton *>(widget) || qobject_cast<RowActionButton *>(widget) || qobject_cast<QuietActionButton *>(widget)))
        return new ControlAccessible(widget);
    // A container of ours (or a plain QWidget) that holds a decoration reads without it.
    if (className == QLatin1String(object->metaObject()->className()) && holdsDecoration(widget) && isPlainContainer(widget))
        return new ReadWidget(widget, QAccessible::Client);
    if (className == QLatin1String("ostrel::DelayedProgressView"))
        // Named by its accessible name as it is now (a quiet state names it by its title), not as
        // it was when first read.
        return new QAccessibleWidget(widget, QAccessible::Animation);
    if (object != g_wrapping && className == QLatin1String(object->metaObject()->className()) && widget->property(kChoiceTextProperty).toBool())
        return qtWidgetReading(object);
    // Qt's widgets that hold decorations, and every line edit, read through their Qt reading.
    if (object != g_wrapping && className == QLatin1String(object->metaObject()->className()) && widget->property(kSingleLineProperty).toBool())
        return qtWidgetReading(object);
    if (object != g_wrapping
        && (className == QLatin1String("QLineEdit") || (className == QLatin1String(object->metaObject()->className()) && isQtClass(widget) && holdsDecoration(widget))))
        return qtWidgetReading(object);
    return nullptr;
}

// An interface made before the widget was marked (its name set first, say) is of its class's kind:
// it is dropped, so that the next one asked for is ours.
void remake(QWidget *w)
{
    install();
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(w); made && !dynamic_cast<ControlAccessible *>(made)
                                                                                && !dynamic_cast<RowAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        // The program read before this was of Qt's kind: dropped, so that the next one is ours.
        if (qApp)
            if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(qApp); made && !dynamic_cast<ProgramAccessible *>(made))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        return true;
    }();
    (void)installed;
}

void setSingleLine(QWidget *field)
{
    if (field->property(kSingleLineProperty).toBool())
        return;
    field->setProperty(kSingleLineProperty, true);
    install();
    // One read before the mark is of Qt's kind: dropped, so that the next one is ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(field); made && made->state().multiLine)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setRole(QWidget *control, QAccessible::Role role)
{
    const bool first = !control->property(kRoleProperty).isValid();
    control->setProperty(kRoleProperty, int(role));
    if (first)
        remake(control);
}

void setExpanded(QWidget *header, bool expanded)
{
    const QVariant before = header->property(kExpandedProperty);
    header->setProperty(kExpandedProperty, expanded);
    if (!before.isValid())
        remake(header);
    if (before.isValid() && before.toBool() != expanded && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(header, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void readPickerByName(QComboBox *picker, const QString &name)
{
    picker->setAccessibleName(name);
    readChoiceByAccessibleText(picker);
}

void readChoiceByAccessibleText(QComboBox *picker)
{
    if (picker->property(kChoiceTextProperty).toBool())
        return;
    picker->setProperty(kChoiceTextProperty, true);
    install();
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(picker); made && !dynamic_cast<QtWidgetReading *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setDecorative(QWidget *picture)
{
    const bool first = !picture->property(kDecorativeProperty).toBool();
    picture->setProperty(kDecorativeProperty, true);
    if (first) {
        install();
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(picture); made && !dynamic_cast<DecorativeAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    // Its parent leaves it out of its children: a plain container is read anew to do so.
    QWidget *holder = picture->parentWidget();
    if (!holder || holder->property(kHoldsDecorationProperty).toBool())
        return;
    holder->setProperty(kHoldsDecorationProperty, true);
    if (isPlainContainer(holder)) {
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(holder); made && !dynamic_cast<ReadWidget *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        return;
    }
    // A widget of Qt's own class read before is read anew without it, once it is whole: a holder
    // still being made answers as the Qt class it derives from, and must not be read as that.
    QMetaObject::invokeMethod(holder, [holder] {
        if (!isQtClass(holder))
            return;
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(holder); made && !dynamic_cast<QtWidgetReading *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }, Qt::QueuedConnection);
}

void setConcealed(QWidget *content, bool concealed)
{
    if (content->property(kConcealedProperty).toBool() == concealed)
        return;
    install();
    content->setProperty(kConcealedProperty, concealed);
    // The interface made for the other state is dropped; the next one asked for fits the new one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(content))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    if (!content->isVisible())
        return;
    QAccessibleEvent event(content, concealed ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void setUnavailable(QWidget *control, bool unavailable)
{
    const QVariant before = control->property(kUnavailableProperty);
    control->setProperty(kUnavailableProperty, unavailable);
    if (!before.isValid())
        remake(control);
    else if (before.toBool() != unavailable && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(control, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void setSelected(QWidget *control, bool selected)
{
    const bool first = !control->property(kSelectedProperty).isValid();
    control->setProperty(kSelectedProperty, selected);
    if (first)
        remake(control);
}

void setChecked(QWidget *control, bool checked)
{
    const bool first = !control->property(kCheckedProperty).isValid();
    control->setProperty(kCheckedProperty, checked);
    if (first)
        remake(control);
}

void setValueText(QWidget *control, const QString &value)
{
    const bool first = !control->property(kValueTextProperty).isValid();
    control->setProperty(kValueTextProperty, value);
    if (first)
        remake(control);
}

void announceChecked(QWidget *control)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

void dropPlainListInterface(QListWidget *list)
{
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<ListRowsAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void announceRowChecked(QListWidget *list, int row)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface *entry = rows ? rows->child(row) : nullptr;
    if (!entry)
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(entry, changed);
    QAccessible::updateAccessibility(&event);
}

bool isCurrentRow(const QWidget *row)
{
    return row && row->property(kCurrentRowProperty).toBool();
}

void announceCurrentRow(QWidget *list, QWidget *row)
{
    if (!list || !row)
        return;
    for (QWidget *other : list->findChildren<QWidget *>())
        if (other->property(kCurrentRowProperty).toBool())
            other->setProperty(kCurrentRowProperty, false);
    row->setProperty(kCurrentRowProperty, true);
    if (!QAccessible::isActive() || !list->hasFocus())
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent selection(row, changed);
    QAccessible::updateAccessibility(&selection);
    QAccessibleEvent focus(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

ListRowAccessible::ListRowAccessible(QListWidget *list, int index) : PaintedItemAccessible(list), m_list(list), m_index(index) {}

QListWidget *ListRowAccessible::list() const
{
    return static_cast<QListWidget *>(m_list.data());
}

QListWidgetItem *ListRowAccessible::item() const
{
    QListWidget *rows = list();
    return rows && m_index >= 0 && m_index < rows->count() ? rows->item(m_index) : nullptr;
}

QRect ListRowAccessible::globalRect(const QRectF &local) const
{
    if (!list())
        return {};
    const QRect r = local.toAlignedRect();
    return QRect(list()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

ListRowPartAccessible::ListRowPartAccessible(QListWidget *list, int index) : PaintedItemAccessible(list), m_list(list), m_index(index) {}

QListWidget *ListRowPartAccessible::list() const
{
    return static_cast<QListWidget *>(m_list.data());
}

QListWidgetItem *ListRowPartAccessible::item() const
{
    QListWidget *rows = list();
    return rows && m_index >= 0 && m_index < rows->count() ? rows->item(m_index) : nullptr;
}

QAccessibleInterface *ListRowPartAccessible::parent() const
{
    QAccessibleInterface *rows = list() ? QAccessible::queryAccessibleInterface(list()) : nullptr;
    return rows ? rows->child(m_index) : nullptr;
}

QAccessible::State ListRowPartAccessible::state() const
{
    QAccessible::State s;
    const QListWidgetItem *row = item();
    if (!row)
        return s;
    s.invisible = !list()->isVisible();
    s.disabled = !(row->flags() & Qt::ItemIsEnabled);
    s.focusable = !s.disabled && list()->isEnabled() && (list()->focusPolicy() & Qt::TabFocus);
    return s;
}

QStringList ListRowPartAccessible::withFocusAction(QStringList own) const
{
    if (state().focusable)
        own << setFocusAction();
    return own;
}

bool ListRowPartAccessible::tookFocus(const QString &name)
{
    if (name != setFocusAction())
        return false;
    if (QListWidgetItem *row = item(); row && state().focusable) {
        // As the arrows would move there.
        list()->setCurrentItem(row);
        list()->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

namespace {

// The "Load more" button a paged list keeps as its last row, if `row` is that row.
LoadMoreRow *loadMoreOf(QListWidget *list, const QListWidgetItem *row)
{
    return list && row ? qobject_cast<LoadMoreRow *>(list->itemWidget(const_cast<QListWidgetItem *>(row))) : nullptr;
}

} // namespace

QString ListRowAccessible::text(QAccessible::Text t) const
{
    const QListWidgetItem *row = item();
    if (row && t == QAccessible::Description)
        return row->data(Qt::AccessibleDescriptionRole).toString();
    if (!row || t != QAccessible::Name)
        return {};
    QString name = row->data(Qt::AccessibleTextRole).toString();
    if (name.isEmpty())
        name = row->text();
    // A row that is only its button is named by the button.
    if (const LoadMoreRow *more = loadMoreOf(list(), row); more && name.isEmpty())
        name = more->text();
    return name;
}

QRect ListRowAccessible::rect() const
{
    const QListWidgetItem *row = item();
    return row ? globalRect(QRectF(list()->visualItemRect(row))) : QRect();
}

QAccessible::Role ListRowAccessible::role() const
{
    const QListWidgetItem *row = item();
    return row && row->data(headingRowRole).toBool() ? QAccessible::Heading : QAccessible::ListItem;
}

QAccessible::State ListRowAccessible::state() const
{
    QAccessible::State s;
    const QListWidgetItem *row = item();
    if (!row)
        return s;
    // A list that is not on screen (its step or page left) shows none of its rows.
    s.invisible = !list()->isVisible();
    if (row->data(headingRowRole).toBool())
        return s;
    s.selectable = bool(row->flags() & Qt::ItemIsSelectable);
    s.selected = row->isSelected();
    s.focusable = s.selectable;
    // The current row of a list moved by a field that keeps the keyboard is its active descendant.
    const auto *controller = list()->property(kControllerProperty).value<QPointer<QWidget>>().data();
    s.focused = list()->currentItem() == row && (list()->hasFocus() || (controller && controller->hasFocus()));
    s.disabled = !(row->flags() & Qt::ItemIsEnabled);
    // Its button decides: unavailable only while the next page loads.
    if (const LoadMoreRow *more = loadMoreOf(list(), row))
        s.disabled = !more->isEnabled();
    return s;
}

namespace {

OrganizerSectionHeader *sectionHeaderOf(QListWidget *list, QListWidgetItem *row)
{
    return list && row ? qobject_cast<OrganizerSectionHeader *>(list->itemWidget(row)) : nullptr;
}

// The header's buttons a person sees, in their order; a hidden one is not reachable by Tab either.
std::vector<QAbstractButton *> headerButtons(OrganizerSectionHeader *header)
{
    std::vector<QAbstractButton *> buttons;
    if (header)
        for (QAbstractButton *button : header->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            if (!button->isHidden())
                buttons.push_back(button);
    return buttons;
}

} // namespace

namespace {

// The buttons a row holds: a section header's shown buttons, or a paged list's "Load more".
std::vector<QAbstractButton *> rowButtons(QListWidget *list, QListWidgetItem *row)
{
    if (LoadMoreRow *more = loadMoreOf(list, row))
        return {more};
    return headerButtons(sectionHeaderOf(list, row));
}

} // namespace

int ListRowAccessible::childCount() const
{
    return int(rowButtons(list(), item()).size());
}

QAccessibleInterface *ListRowAccessible::child(int index) const
{
    const auto buttons = rowButtons(list(), item());
    return index >= 0 && index < int(buttons.size()) ? QAccessible::queryAccessibleInterface(buttons[size_t(index)]) : nullptr;
}

int ListRowAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto buttons = rowButtons(list(), item());
    for (size_t i = 0; child && i < buttons.size(); ++i)
        if (child->object() == buttons[i])
            return int(i);
    return -1;
}

QStringList ListRowAccessible::actionNames() const
{
    QListWidgetItem *row = item();
    if (const OrganizerSectionHeader *header = sectionHeaderOf(list(), row))
        return header->accessibleActionNames();
    if (const LoadMoreRow *more = loadMoreOf(list(), row))
        return more->isEnabled() ? QStringList{pressAction()} : QStringList{};
    return row && (row->flags() & Qt::ItemIsSelectable) ? QStringList{pressAction()} : QStringList{};
}

void ListRowAccessible::doAction(const QString &name)
{
    QListWidgetItem *row = item();
    if (OrganizerSectionHeader *header = sectionHeaderOf(list(), row)) {
        if (header->accessibleActionNames().contains(name))
            header->triggerAccessibleAction(name);
        return;
    }
    if (LoadMoreRow *more = loadMoreOf(list(), row)) {
        if (name == pressAction() && more->isEnabled())
            more->click();
        return;
    }
    if (!row || name != pressAction() || !(row->flags() & Qt::ItemIsSelectable))
        return;
    list()->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
    Q_EMIT list()->itemClicked(row);
}

namespace {

// Tells a list's interface when its rows changed and which row the keyboard was announced on.
class ListRowsWatcher : public QObject {
public:
    ListRowsWatcher(QListWidget *list, ListRowsAccessible *rows) : QObject(list), m_list(list), m_rows(rows)
    {
        QAbstractItemModel *model = list->model();
        const auto changed = [this] {
            if (QAccessible::isActive())
                m_rows->rowsChanged();
        };
        // The rows are told apart by index only: what stands at an index may change.
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
            if (m_list->hasFocus())
                m_rows->focusAnnounced(current.isValid() ? current.row() : -1);
        });
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_list && event->type() == QEvent::FocusIn)
            m_rows->focusAnnounced(m_list->currentRow());
        if (watched == m_list && event->type() == QEvent::FocusOut)
            m_rows->focusAnnounced(-1);
        return false;
    }

private:
    QListWidget *m_list;
    ListRowsAccessible *m_rows;
};

} // namespace

ListRowsAccessible::ListRowsAccessible(QListWidget *list, MakeRow makeRow)
    : QAccessibleWidget(list, QAccessible::List), m_makeRow(std::move(makeRow)), m_watcher(new ListRowsWatcher(list, this))
{
    if (list->hasFocus())
        m_announced = list->currentRow();
}

ListRowsAccessible::~ListRowsAccessible()
{
    delete m_watcher.data();
}

void ListRowsAccessible::nameBeforeFocus(int row)
{
    m_announced = row;
    // Said each time, not only when changed since we last said it: Qt says a row's new data as it
    // is set, so what a screen reader holds may be a state between.
    if (QAccessibleInterface *read = row >= 0 && row < list()->count() ? child(row) : nullptr) {
        m_names[row] = read->text(QAccessible::Name);
        QAccessibleEvent event(read, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ListRowsAccessible::rowsChanged()
{
    if (m_settling)
        return;
    m_settling = true;
    // Once the burst of changes is over (a refill is many): said at each step, rows between would
    // be heard.
    QMetaObject::invokeMethod(m_watcher.data(), [this] { settleRows(); }, Qt::QueuedConnection);
}

void ListRowsAccessible::settleRows()
{
    m_settling = false;
    if (!QAccessible::isActive())
        return;
    QListWidget *rows = list();
    const int count = rows->count();
    const auto rename = [this](int index, bool always) {
        auto it = m_names.find(index);
        QAccessibleInterface *read = it != m_names.end() ? child(index) : nullptr;
        if (!read || (!always && read->text(QAccessible::Name) == it->second))
            return;
        it->second = read->text(QAccessible::Name);
        QAccessibleEvent event(read, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    };
    for (auto it = m_names.begin(); it != m_names.end();)
        it = it->first >= count ? m_names.erase(it) : std::next(it);
    // The row a screen reader holds as the focus is renamed last, after the focus has moved on if
    // its task now stands at another index: said first, the wrong task would be heard.
    const int was = m_announced;
    for (const auto &[index, name] : std::map<int, QString>(m_names))
        if (index != was)
            rename(index, false);
    const int current = rows->hasFocus() ? rows->currentRow() : -1;
    if (current >= 0 && current != was && was >= 0) {
        nameBeforeFocus(current);
        QAccessibleEvent focus(rows, QAccessible::Focus);
        focus.setChild(current);
        QAccessible::updateAccessibility(&focus);
    }
    if (was >= 0 && was < count)
        rename(was, false);
}

QListWidget *ListRowsAccessible::list() const
{
    return static_cast<QListWidget *>(widget());
}

int ListRowsAccessible::childCount() const
{
    return list()->count();
}

QAccessibleInterface *ListRowsAccessible::child(int index) const
{
    if (index < 0 || index >= list()->count())
        return nullptr;
    QAccessibleInterface *row = m_rows.child(index, [&] { return m_makeRow(list(), index); });
    if (row && !m_names.count(index))
        m_names.emplace(index, row->text(QAccessible::Name));
    return row;
}

QAccessibleInterface *ListRowsAccessible::childAt(int x, int y) const
{
    const QListWidgetItem *row = list()->itemAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return row ? child(list()->row(row)) : nullptr;
}

QAccessibleInterface *ListRowsAccessible::focusChild() const
{
    const QListWidgetItem *current = list()->currentItem();
    return list()->hasFocus() && current ? child(list()->row(current)) : nullptr;
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>> ListRowsAccessible::relations(QAccessible::Relation match) const
{
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> out = QAccessibleWidget::relations(match);
    if (match & QAccessible::Controller)
        if (auto *controller = widget()->property(kControllerProperty).value<QPointer<QWidget>>().data())
            if (QAccessibleInterface *read = QAccessible::queryAccessibleInterface(controller))
                out.append({read, QAccessible::Controller});
    return out;
}

void setRovingTabGroup(QWidget *group)
{
    group->setProperty("ostrel.rovingTabGroup", true);
}

void setControlledBy(QWidget *controlled, QWidget *controller)
{
    controlled->setProperty(kControllerProperty, QVariant::fromValue(QPointer<QWidget>(controller)));
}

} // namespace ostrel::DesignAccessibility
