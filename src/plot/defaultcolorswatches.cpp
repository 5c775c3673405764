/*
 * Fills QColorDialog's custom colours, which the whole process shares, from the defaults or an INI
 * file, and saves them. Both ways of filling start at slot 0 and whiten the slots left over, so no
 * earlier colour stays behind.
 */
#include "plot/defaultcolorswatches.h"

#include <QColor>
#include <QColorDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

void whitenFrom(int slot)
{
    for (; slot < QColorDialog::customCount(); ++slot)
        QColorDialog::setCustomColor(slot, QColor(Qt::white));
}

} // namespace

void applyDefaultColorSwatches()
{
    const QStringList &swatches = defaultColorSwatches();
    // With 15 swatches and Qt's 16 slots the count is 15, and slot 15 turns white.
    const int count = qMin(int(swatches.size()), QColorDialog::customCount());
    for (int slot = 0; slot < count; ++slot)
        QColorDialog::setCustomColor(slot, QColor(swatches.at(slot)));
    whitenFrom(count);
}

bool loadColorSwatches(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        whitenFrom(0);
        return false;
    }
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("swatches"));
    const QStringList keys = file.childKeys();
    const int count = qMin(int(keys.size()), QColorDialog::customCount());
    for (int slot = 0; slot < count; ++slot) {
        const QColor color(file.value(keys.at(slot)).toString());
        // The alpha of a stored colour is not kept.
        QColorDialog::setCustomColor(slot, color.isValid() ? color.rgb() : QColor(Qt::black).rgb());
    }
    whitenFrom(count);
    return true;
}

bool saveColorSwatches(const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    // Keys left from an earlier save would otherwise be loaded along with the new ones.
    file.remove(QStringLiteral("swatches"));
    file.beginGroup(QStringLiteral("swatches"));
    // Slot 7 becomes "007"; without the zeros "10" would sort before "2".
    for (int slot = 0; slot < QColorDialog::customCount(); ++slot)
        file.setValue(QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')), QColorDialog::customColor(slot).name());
    file.endGroup();
    // Writes now, so that the status below covers the write itself.
    file.sync();
    return file.status() == QSettings::NoError;
}
