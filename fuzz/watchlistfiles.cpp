// The two files of a watch list that users send each other: the list itself (plain text, one
// symbol a line) and the window's "*.watchlist" workspace file. The input is read as both: as
// the list a restored window names, and as the workspace file that names it.
// Promises: a list has no empty entry and survives a write and a read unchanged; a workspace
// file loads a list only under a name that stays inside the list folder, and the window
// keeps a usable list (never empty: at least the placeholder).

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QWidget>

#include "app/facade/appservices.h"
#include "fuzzcheck.h"
#include "trading_gui/watchlistfile.h"
#include "trading_gui/watchlistwidget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QString folder = orvaneFuzzScratchFolder();
    AppServices services;
    services.settingsFolder = folder;
    const QString lists = services.settingsPath(QStringLiteral("watchlists"));

    const QStringList symbols = watchlist::parseList(input);
    for (const QString &symbol : symbols)
        ORVANE_FUZZ_CHECK(!symbol.isEmpty());
    const QString listPath = watchlist::listPath(lists, QStringLiteral("Sent"));
    ORVANE_FUZZ_CHECK(watchlist::writeListFile(listPath, symbols));
    QStringList again;
    ORVANE_FUZZ_CHECK(watchlist::readListFile(listPath, &again));
    ORVANE_FUZZ_CHECK(again == symbols);
    {
        QFile file(listPath);
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(input);
    }

    const QString workspaceFile = folder + QStringLiteral("/001.watchlist");
    {
        QFile file(workspaceFile);
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(input);
    }
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        QWidget holder;
        auto *window = new WatchListWidget(services, nullptr, &holder);
        if (window->readWorkspaceFile(workspaceFile)) {
            ORVANE_FUZZ_CHECK(window->fileName().isEmpty() || watchlist::isValidListName(window->fileName()));
            if (!window->fileName().isEmpty())
                ORVANE_FUZZ_CHECK(!window->symbols().isEmpty());
        }
        window->writeToWorkspace(folder, QStringLiteral("002"));
    }
    QFile::remove(folder + QStringLiteral("/002.watchlist"));
    ORVANE_FUZZ_CHECK(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == before);
    QFile::remove(listPath);
    QFile::remove(workspaceFile);
    return 0;
}
