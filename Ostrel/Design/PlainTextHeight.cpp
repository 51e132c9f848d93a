/*
 * Breaks the text into lines with a temporary QTextLayout and adds up their heights.
 */
#include "Ostrel/Design/PlainTextHeight.h"

#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtWidgets/QPlainTextEdit>

namespace ostrel {

qreal laidOutTextHeight(const QPlainTextEdit &edit, const QString &text, qreal room)
{
    QTextLayout layout(text, edit.font());
    QTextOption option = edit.document()->defaultTextOption();
    option.setWrapMode(edit.wordWrapMode());
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must come first: it breaks the line, which settles its height and where the
        // next one starts.
        line.setLineWidth(room);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace ostrel
