#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QImage>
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

} // namespace
} // namespace ostrel::test
