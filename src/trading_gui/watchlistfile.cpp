/*
 * Reads and writes watch list files and turns text and lists into what the watch list window
 * needs. Nothing is kept between calls, and failures are reported by a return value only.
 */
#include "trading_gui/watchlistfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "marketdata/symbollist.h"

namespace watchlist {

QString placeholder()
{
    return QStringLiteral("NULL");
}

bool isValidListName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString listPath(const QString &folder, const QString &name)
{
    return QStringLiteral("%1/%2").arg(folder, name);
}

QStringList parseList(const QByteArray &contents)
{
    return fx::splitSymbolList(QString::fromUtf8(contents));
}

bool readListFile(const QString &path, QStringList *symbols)
{
    // A folder opens for reading on some systems and reads as nothing; it is no list.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *symbols = parseList(file.readAll());
    return true;
}

bool writeListFile(const QString &path, const QStringList &symbols)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // EUR/USD and USD/JPY become 7 + 1 + 7 = 15 bytes, which parseList splits back into the same
    // two entries.
    const QByteArray bytes = symbols.join(QLatin1Char('\n')).toUtf8();
    // The count is of UTF-8 bytes, not characters. After a short write commit() is not reached, so
    // the file already there stays.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringList splitUserInput(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,|\\t:; \\n]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QString filterPattern(const QStringList &symbols)
{
    // Entries go in unescaped, so each is read as an expression itself. An empty list gives an
    // empty pattern, which matches every row.
    return symbols.join(QLatin1Char('|'));
}

bool containsSymbol(const QStringList &symbols, const QString &symbol)
{
    return symbols.contains(symbol, Qt::CaseInsensitive);
}

} // namespace watchlist
