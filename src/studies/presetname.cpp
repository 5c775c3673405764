/*
 * Checks a typed name against one shared pattern and turns it into a file path, or into an empty
 * string when it fails.
 */
#include "studies/presetname.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpressionValidator>

QRegularExpression presetNamePattern()
{
    return QRegularExpression(QStringLiteral("[^\\\\./:*?\"<>|\\[\\]]+"));
}

QValidator *newPresetNameValidator(QObject *parent)
{
    return new QRegularExpressionValidator(presetNamePattern(), parent);
}

bool isValidPresetName(const QString &name)
{
    // Anchored, since a plain match would accept "a/b" for its valid "a".
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(presetNamePattern().pattern()));
    return pattern.match(name).hasMatch();
}

QString presetFilePath(const QString &folder, const QString &name, const QString &suffix)
{
    const QString base = name.endsWith(suffix) ? name.left(name.size() - suffix.size()) : name;
    if (folder.isEmpty() || !isValidPresetName(base))
        return QString();
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + base + suffix);
    // Catches a suffix that contains a slash, which the name check does not see.
    if (QFileInfo(path).absolutePath() != dir)
        return QString();
    return path;
}
