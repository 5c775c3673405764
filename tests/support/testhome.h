#pragma once

// Gives the process a throw-away home folder for as long as the guard lives: HOME and the
// XDG config, data and cache folders point into a fresh temporary directory, so services
// that create per-user files never reach the real ones. Everything is restored, and the
// directory removed, on destruction. Create it before the code under test first asks for
// its folders: several Qt classes cache what they found.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class TestHome
{
public:
    enum class StandardPathsTestMode { Enable, Leave };

    explicit TestHome(StandardPathsTestMode mode = StandardPathsTestMode::Enable);
    ~TestHome();

    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    bool isValid() const;
    QString path() const;
    QString configPath() const;
    QString dataPath() const;
    QString cachePath() const;

private:
    struct SavedVariable
    {
        QByteArray name;
        bool wasSet = false;
        QByteArray value;
    };

    QTemporaryDir m_dir;
    QList<SavedVariable> m_saved;
    bool m_previousTestMode = false;
    bool m_changedTestMode = false;
};
