#pragma once

// The trailing button of a task list's section header: plain text in the label colour. Where the
// header leaves it less room than its one line, its words wrap onto further lines rather than
// taking the room of the header's title.

#include "Ostrel/Design/ActionButtons.h"

#include <QtCore/QStringList>

namespace ostrel {

class SectionHeaderButton : public StyledButton {
public:
    explicit SectionHeaderButton(QWidget *parent = nullptr);

    // Its size at most `width` wide: one line where that fits, else its words wrapped at that
    // width, though never narrower than its widest word.
    QSize sizeForWidth(int width) const;
    // The title's lines as drawn at its present width.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(double width) const;
    double lineHeight() const;
};

} // namespace ostrel
