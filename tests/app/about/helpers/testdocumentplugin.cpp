/*
 * Offers two keys of which only a has a text, so that b makes the dialog fall back on name and
 * key.
 */
#include "testdocumentplugin.h"

#include <QLabel>

QString TestDocumentPlugin::name() const
{
    return QStringLiteral("Sheets");
}

QStringList TestDocumentPlugin::keys() const
{
    return {QStringLiteral("a"), QStringLiteral("b")};
}

QString TestDocumentPlugin::text(const QString &key) const
{
    return key == QLatin1String("a") ? QStringLiteral("Alpha") : QString();
}

QWidget *TestDocumentPlugin::create(const QString &key)
{
    return keys().contains(key) ? new QLabel(key) : nullptr;
}
