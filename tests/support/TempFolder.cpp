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

} // namespace ostrel::test
