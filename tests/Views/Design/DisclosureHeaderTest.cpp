#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// A header laid out at its size hint (as a heading standing alone in a row is) shows its whole
// title: it paints as it does with room to spare, not cut short with an ellipsis.
TEST(DisclosureHeader, ItsSizeHintHoldsTheWholeTitle)
{
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    const QFont body = Typography::font(13, QFont::Medium);
    for (const QFont &font : {caption, body}) {
        for (const QString &title : {QStringLiteral("Already imported (1)"), QStringLiteral("Already imported (12)"),
                                    QStringLiteral("Supported formats"), QStringLiteral("Completed")}) {
            SCOPED_TRACE(title.toStdString() + " at " + std::to_string(font.pointSizeF()));
            DisclosureHeader header(title, DisclosureHoverTreatment::label, 0);
            header.setFont(font);
            const QSize hint = header.sizeHint();
            header.resize(hint);
            const QImage atHint = header.grab().toImage();
            header.resize(hint.width() + 60, hint.height());
            const QImage roomy = header.grab().toImage().copy(QRect(QPoint(0, 0), atHint.size()));
            EXPECT_EQ(atHint, roomy);
        }
    }
}

// A trailing accessory pads a plain row's label 8 across (inside the header's inset); a leading one
// tops the row and sets the chevron 10 below the row's padding. Without accessories the chevron is centred.
TEST(DisclosureHeader, AccessoriesMoveTheLabelAndTheChevron)
{
    struct Case {
        bool leading, trailing;
        int labelLeft;          // the custom label's left edge, inset 12
        double chevronTop;      // in a 44-high header
    };
    for (const Case &c : {Case{false, false, 12 + 17, 17.5}, Case{false, true, 12 + 8 + 17, 17.5},
                          Case{true, false, 12 + 17, 6 + 10}, Case{true, true, 12 + 8 + 17, 6 + 10}}) {
        SCOPED_TRACE(std::to_string(c.leading) + " " + std::to_string(c.trailing));
        auto *content = new QWidget;
        AppDisclosureGroup group(QStringLiteral("Section"), content, DisclosureHoverTreatment::row, 12);
        group.setCustomLabel(new QWidget);
        if (c.leading)
            group.setLeading(new QWidget);
        if (c.trailing)
            group.setTrailing(new QWidget);
        DisclosureHeader *header = group.header();
        header->resize(300, 44);
        EXPECT_EQ(header->customLabel()->geometry().left(), c.labelLeft);
        EXPECT_EQ(header->chevronRect().top(), c.chevronTop);
        EXPECT_EQ(header->chevronRect().left(), c.labelLeft - 17);
    }
}

} // namespace
} // namespace ostrel::test
