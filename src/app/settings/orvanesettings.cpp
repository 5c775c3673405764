/*
 * Keeps preference values in plain members and announces changes through signals. The property
 * setters share one pattern: return if the value is already current, otherwise store it and then
 * emit, so a slot that calls the getter sees the new value and a two-way binding settles instead
 * of looping. The magnet flag lives in the chart library and is read and written through its
 * functions. Bar counts sit in a map and change without a signal.
 */
#include "app/settings/orvanesettings.h"

#include <QLocale>
#include <QMetaType>

#include "core/chartmagnet.h"

OrvaneSettings::OrvaneSettings(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<OrvaneSettings *>("OrvaneSettings*");
}

OrvaneSettings::~OrvaneSettings() = default;

bool OrvaneSettings::magnetEnabled() const
{
    return chartMagnetEnabled();
}

int OrvaneSettings::quotesCount(cxdata::marketdata::DataIntervalType unit) const
{
    return m_quotesCount.value(unit, 0);
}

void OrvaneSettings::setLocale(QString locale)
{
    // The name starts out empty, so passing an empty name to a fresh object returns here and
    // leaves the default locale alone.
    if (m_locale == locale)
        return;
    m_locale = locale;
    // Set before the signal, so a slot that builds a default QLocale already gets the new one.
    QLocale::setDefault(locale.isEmpty() ? QLocale::system() : QLocale(locale));
    emit localeChanged(m_locale);
}

void OrvaneSettings::setStayInDrawingMode(bool arg)
{
    if (m_stayInDrawingMode == arg)
        return;
    m_stayInDrawingMode = arg;
    emit stayInDrawingModeChanged(arg);
}

void OrvaneSettings::setMagnetEnabled(bool arg)
{
    // Compares with the library's live value, since no copy is held here.
    if (chartMagnetEnabled() == arg)
        return;
    setChartMagnetEnabled(arg);
    emit magnetEnabledChanged(arg);
}

void OrvaneSettings::setAutosave(bool arg)
{
    if (m_autosave == arg)
        return;
    m_autosave = arg;
    emit autosaveChanged(arg);
}

void OrvaneSettings::setSaveInterval(int arg)
{
    if (m_saveInterval == arg)
        return;
    m_saveInterval = arg;
    emit saveIntervalChanged(arg);
}

void OrvaneSettings::setAutoloadWorkspace(bool arg)
{
    if (m_autoloadWorkspace == arg)
        return;
    m_autoloadWorkspace = arg;
    emit autoloadWorkspaceChanged(arg);
}

void OrvaneSettings::setFontSize(double arg)
{
    // Plain comparison on purpose: a NaN never equals anything, so it is always passed on.
    if (m_fontSize == arg)
        return;
    m_fontSize = arg;
    emit fontSizeChanged(arg);
}

void OrvaneSettings::setEnablePriceStreamServer(bool arg)
{
    if (m_enablePriceStreamServer == arg)
        return;
    m_enablePriceStreamServer = arg;
    emit enablePriceStreamServerChanged(arg);
}

void OrvaneSettings::setPriceStreamServerPort(ushort arg)
{
    if (m_priceStreamServerPort == arg)
        return;
    m_priceStreamServerPort = arg;
    emit priceStreamServerPortChanged(arg);
}

void OrvaneSettings::setQuotesCount(cxdata::marketdata::DataIntervalType unit, int count)
{
    m_quotesCount.insert(unit, count);
}
