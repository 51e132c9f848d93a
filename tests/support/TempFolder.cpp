#include "tests/support/TempFolder.h"

#include "OstrelKit/Base/Paths.h"

namespace ostrel::test {

TempFolder::TempFolder(bool redirectAppFolders) : m_redirected(redirectAppFolders)
{
    if (m_redirected) {
        Paths::setSupportFolderOverride(m_dir.filePath(QStringLiteral("support")));
        Paths::setConfigFolderOverride(m_dir.filePath(QStringLiteral("config")));
        Paths::setPrivateTempFolderOverride(m_dir.filePath(QStringLiteral("tmp")));
        Paths::setSharedContainerOverride(m_dir.filePath(QStringLiteral("shared")));
    }
}

TempFolder::~TempFolder()
{
    if (m_redirected)
        Paths::clearOverrides();
}

PrivateHome::PrivateHome()
{
    for (const auto &[variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                           std::pair{"XDG_CACHE_HOME", "cache"}})
        qputenv(variable, m_dir.filePath(QString::fromLatin1(folder)).toUtf8());
}

} // namespace ostrel::test
