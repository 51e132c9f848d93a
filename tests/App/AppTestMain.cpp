#include "OstrelKit/Cache/ReadCache.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's process-wide stores fix their folder when first used: they live in this run's
    // own folder, which goes when the run ends, never in the real home or in the folder of the
    // test that happened to use one first (gone before a later test writes through it).
    QTemporaryDir home;
    for (const auto &[name, below] : {std::pair{"OSTREL_SUPPORT_DIR", "support"}, std::pair{"OSTREL_CONFIG_DIR", "config"},
                                      std::pair{"OSTREL_TEMP_DIR", "tmp"}, std::pair{"OSTREL_SHARED_DIR", "shared"}})
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(below))));
    ostrel::ReadCache::shared();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
