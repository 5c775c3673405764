#include "scripting/studyhost/studyfilefaults.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

#include "app/facade/appservices.h"
#include "core/inifilecheck.h"

namespace {

// No trader keeps this many broken study files; a record that grew past it (files renamed
// over and over) loses its oldest entries instead of growing without end.
constexpr int kMostEntries = 256;

const QString kGroup = QStringLiteral("files");

QString absolutePath(const QString &filePath)
{
    return QFileInfo(filePath).absoluteFilePath();
}

// The file's text as the hash sees it, or a null string when it cannot be read.
QString textOnDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

StudyFileFaults::StudyFileFaults(QString recordFile)
    : m_file(std::move(recordFile))
{
}

StudyFileFaults StudyFileFaults::of(const AppServices &services)
{
    return StudyFileFaults(services.settingsFile(QStringLiteral("studyfilefaults.ini")));
}

QString StudyFileFaults::hashOf(const QString &text)
{
    // Read as text or as bytes, with or without a byte order mark: one file, one hash.
    QString plain = text;
    if (plain.startsWith(QChar(0xFEFF)))
        plain.remove(0, 1);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QString::fromLatin1(QCryptographicHash::hash(plain.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QVector<StudyFileFaults::Entry> StudyFileFaults::entries() const
{
    QVector<Entry> entries;
    if (m_file.isEmpty() || !QFileInfo(m_file).isFile() || !cxdata::iniFileIsSound(m_file))
        return entries;
    QSettings settings(m_file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return entries;
    const int count = settings.beginReadArray(kGroup);
    for (int i = 0; i < count && i < kMostEntries; ++i) {
        settings.setArrayIndex(i);
        Entry entry;
        entry.path = settings.value(QStringLiteral("path")).toString();
        entry.textHash = settings.value(QStringLiteral("hash")).toString();
        entry.reason = settings.value(QStringLiteral("reason")).toString();
        if (!entry.path.isEmpty() && !entry.textHash.isEmpty())
            entries.append(entry);
    }
    settings.endArray();
    return entries;
}

QString StudyFileFaults::faultOf(const QString &filePath, const QString &text) const
{
    const QString path = absolutePath(filePath);
    const QVector<Entry> all = entries();
    for (const Entry &entry : all) {
        if (entry.path == path)
            return entry.textHash == hashOf(text) ? entry.reason : QString();
    }
    return QString();
}

void StudyFileFaults::record(const QString &filePath, const QString &text, const QString &reason)
{
    if (filePath.isEmpty())
        return;
    Entry added{absolutePath(filePath), hashOf(text), reason};
    QVector<Entry> kept = entries();
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&added](const Entry &entry) { return entry.path == added.path; }),
               kept.end());
    write(kept, &added);
}

void StudyFileFaults::forget(const QString &filePath)
{
    const QString path = absolutePath(filePath);
    QVector<Entry> kept = entries();
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&path](const Entry &entry) { return entry.path == path; }),
               kept.end());
    write(kept, nullptr);
}

void StudyFileFaults::write(const QVector<Entry> &entries, const Entry *added) const
{
    if (m_file.isEmpty())
        return;
    // An entry whose file is gone or has other text now tells nothing any more. The one being
    // added stands for the text it was given, whatever is on disk by now.
    QVector<Entry> kept;
    for (const Entry &entry : entries) {
        const QString text = textOnDisk(entry.path);
        if (!text.isNull() && hashOf(text) == entry.textHash)
            kept.append(entry);
    }
    if (added)
        kept.append(*added);
    if (kept.size() > kMostEntries)
        kept.remove(0, kept.size() - kMostEntries);

    // Qt's writer reads the file first: one that cannot be read safely, or is no INI file at
    // all, is not read but replaced.
    if (QFileInfo(m_file).isFile()
        && (!cxdata::iniFileIsSound(m_file) || QSettings(m_file, QSettings::IniFormat).status() != QSettings::NoError))
        QFile::remove(m_file);
    QSettings settings(m_file, QSettings::IniFormat);
    settings.remove(kGroup);
    settings.beginWriteArray(kGroup, kept.size());
    for (int i = 0; i < kept.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), kept.at(i).path);
        settings.setValue(QStringLiteral("hash"), kept.at(i).textHash);
        settings.setValue(QStringLiteral("reason"), kept.at(i).reason);
    }
    settings.endArray();
    settings.sync();
}
