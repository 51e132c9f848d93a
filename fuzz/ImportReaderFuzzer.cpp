// Feeds arbitrary bytes to the import readers (CSV, HTML, ENEX, RTF, ZIP archives and the Word
// packages read from them): each must read or refuse with its message, never crash or hang.
// The first byte picks the reader; OSTREL_FUZZ_READER=0..5 pins one, so a run stays on it.

#include "OstrelKit/Import/ImportArchive.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/ImportDOCX.h"
#include "OstrelKit/Import/ImportENEX.h"
#include "OstrelKit/Import/ImportHTML.h"
#include "OstrelKit/Import/ImportRTF.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace ostrel;
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto resolve = [](const QString &source, const std::optional<QString> &) -> std::optional<QString> {
        if (source.size() % 2)
            return std::nullopt;
        return QStringLiteral("![](x)");
    };
    try {
        static const char *const pinned = std::getenv("OSTREL_FUZZ_READER");
        switch ((pinned ? std::atoi(pinned) : data[0]) % 6) {
        case 0:
            ImportCSV::candidates(QString::fromUtf8(bytes), QStringLiteral("f.csv"), QTimeZone::utc());
            break;
        case 1:
            ImportHTML::convert(QString::fromUtf8(bytes), resolve);
            break;
        case 2:
            ImportENEX::notes(bytes);
            break;
        case 3:
            ImportArchive::entries(bytes);
            break;
        case 4:
            ImportDOCX::convert(ImportArchive::entries(bytes), [](const QString &) { return std::optional<QString>(); });
            break;
        case 5:
            ImportRTF::markdown(ImportRTF::runs(bytes), [](const QByteArray &, const QString &name) { return name; });
            break;
        }
    } catch (const ImportCSV::Failure &) {
    } catch (const ArchiveReadError &) {
    }
    return 0;
}
