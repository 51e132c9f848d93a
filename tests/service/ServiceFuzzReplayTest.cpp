#include "fuzz/ServiceFuzzBed.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <gtest/gtest.h>

// Every input of the stand-in's fuzz corpus is routed for a signed-in account: each is refused
// with a 4xx or served, never answered 5xx.
TEST(ServiceFuzzReplay, CorpusGetsNoServerError)
{
    const QDir corpus(QStringLiteral(OSTREL_FIXTURES_DIR "/../../fuzz/service-corpus"));
    const QStringList names = corpus.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << corpus.absolutePath().toStdString();
    ostrel::fuzz::ServiceFuzzBed bed;
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        const int status = bed.handle(std::string_view(input.constData(), size_t(input.size())));
        EXPECT_GE(status, 200) << name.toStdString();
        EXPECT_LT(status, 500) << name.toStdString();
    }
}
