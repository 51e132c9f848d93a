#include "Ostrel/Design/AppContrast.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::test {
namespace {

TEST(AppContrast, StoredAmountsAndTheOlderKey)
{
    struct Case {
        std::optional<double> current;
        std::optional<double> older;
        bool adjustments;
        double amount;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {std::nullopt, 0.4, true, 0.4},   // the older key when the new one holds nothing
        {0.0, 0.4, true, 0.0},            // a stored 0 is an answer
        {1.7, std::nullopt, true, 1.0},
        {-0.2, std::nullopt, true, 0.0},
        {nan, std::nullopt, true, 0.0},
        {0.8, 0.4, false, 0.0},           // the program's model: adjustments off
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.json")));
        if (c.current)
            defaults.set(QString::fromLatin1(AppContrast::kKey), *c.current);
        if (c.older)
            defaults.set(QString::fromLatin1(AppContrast::kOlderKey), *c.older);
        const AppContrast contrast(defaults, c.adjustments);
        EXPECT_DOUBLE_EQ(contrast.amount(), c.amount) << c.current.value_or(-9) << " " << c.older.value_or(-9);
        EXPECT_DOUBLE_EQ(contrast.presentationAmount(), c.amount);
    }
    // The old key of the editor-only model is no longer read.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.json")));
    defaults.set(QStringLiteral("interfaceContrast"), 0.9);
    EXPECT_DOUBLE_EQ(AppContrast(defaults, true).amount(), 0.0);
}

} // namespace
} // namespace ostrel::test
