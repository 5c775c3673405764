/*
 * Redirects the process environment in the constructor and undoes it in the destructor. Each
 * variable's former state goes into m_saved before it is overwritten, and the destructor replays
 * that list. The folders all derive from the temporary directory, so the variables and the path
 * methods agree.
 */
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QPair>
#include <QStandardPaths>

TestHome::TestHome(StandardPathsTestMode mode)
{
    // Nothing has been changed at this point, so m_saved stays empty and the destructor restores
    // nothing; a test learns of the failure through isValid().
    if (!m_dir.isValid()) {
        qWarning("TestHome: cannot create a temporary folder: %s", qPrintable(m_dir.errorString()));
        return;
    }
    const QList<QPair<QByteArray, QString>> variables = {
        {"HOME", path()},
        {"XDG_CONFIG_HOME", configPath()},
        {"XDG_DATA_HOME", dataPath()},
        {"XDG_CACHE_HOME", cachePath()},
    };
    for (const auto &variable : variables) {
        QDir().mkpath(variable.second);
        SavedVariable saved;
        saved.name = variable.first;
        // qgetenv returns an empty array for an unset variable too, so this flag tells the
        // destructor whether to unset it or set it empty.
        saved.wasSet = qEnvironmentVariableIsSet(variable.first.constData());
        saved.value = qgetenv(variable.first.constData());
        m_saved.append(saved);
        qputenv(variable.first.constData(), QFile::encodeName(variable.second));
    }
    if (mode == StandardPathsTestMode::Enable) {
        m_previousTestMode = QStandardPaths::isTestModeEnabled();
        m_changedTestMode = true;
        QStandardPaths::setTestModeEnabled(true);
    }
}

TestHome::~TestHome()
{
    if (m_changedTestMode)
        QStandardPaths::setTestModeEnabled(m_previousTestMode);
    for (const SavedVariable &variable : qAsConst(m_saved)) {
        if (variable.wasSet)
            qputenv(variable.name.constData(), variable.value);
        else
            qunsetenv(variable.name.constData());
    }
}

bool TestHome::isValid() const
{
    return m_dir.isValid();
}

QString TestHome::path() const
{
    return m_dir.path();
}

QString TestHome::configPath() const
{
    return m_dir.filePath(QStringLiteral(".config"));
}

QString TestHome::dataPath() const
{
    return m_dir.filePath(QStringLiteral(".local/share"));
}

QString TestHome::cachePath() const
{
    return m_dir.filePath(QStringLiteral(".cache"));
}
