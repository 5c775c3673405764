#pragma once

// The application-wide preferences while the program runs. The controller fills the object
// from "config.ini" at start-up and writes it back at shut-down; everything else binds to
// its properties and change signals. Every setter stores and signals only a real change.

#include <QMap>
#include <QObject>
#include <QString>

#include "marketdata/marketdatatypes.h"

class OrvaneSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY localeChanged)
    Q_PROPERTY(bool stayInDrawingMode READ stayInDrawingMode WRITE setStayInDrawingMode NOTIFY stayInDrawingModeChanged)
    Q_PROPERTY(bool magnetEnabled READ magnetEnabled WRITE setMagnetEnabled NOTIFY magnetEnabledChanged)
    Q_PROPERTY(bool autosave READ autosave WRITE setAutosave NOTIFY autosaveChanged)
    Q_PROPERTY(int saveInterval READ saveInterval WRITE setSaveInterval NOTIFY saveIntervalChanged)
    Q_PROPERTY(bool autoloadWorkspace READ autoloadWorkspace WRITE setAutoloadWorkspace NOTIFY autoloadWorkspaceChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool enablePriceStreamServer READ enablePriceStreamServer WRITE setEnablePriceStreamServer NOTIFY enablePriceStreamServerChanged)
    Q_PROPERTY(ushort priceStreamServerPort READ priceStreamServerPort WRITE setPriceStreamServerPort NOTIFY priceStreamServerPortChanged)

public:
    // The parent is the application controller (or none).
    explicit OrvaneSettings(QObject *parent = nullptr);
    ~OrvaneSettings() override;

    QString locale() const { return m_locale; }
    bool stayInDrawingMode() const { return m_stayInDrawingMode; }
    // Not kept here: the chart library's process-wide drawing magnet.
    bool magnetEnabled() const;
    bool autosave() const { return m_autosave; }
    // Minutes.
    int saveInterval() const { return m_saveInterval; }
    bool autoloadWorkspace() const { return m_autoloadWorkspace; }
    // Points; 0 while no size was chosen.
    double fontSize() const { return m_fontSize; }
    bool enablePriceStreamServer() const { return m_enablePriceStreamServer; }
    ushort priceStreamServerPort() const { return m_priceStreamServerPort; }

    // How many bars a chart loads for intervals of unit; 0 for a unit without an entry.
    int quotesCount(cxdata::marketdata::DataIntervalType unit) const;

public slots:
    // Also makes the locale of that name (the system locale for an empty name) the default.
    void setLocale(QString locale);
    void setStayInDrawingMode(bool arg);
    void setMagnetEnabled(bool arg);
    void setAutosave(bool arg);
    void setSaveInterval(int arg);
    void setAutoloadWorkspace(bool arg);
    void setFontSize(double arg);
    void setEnablePriceStreamServer(bool arg);
    void setPriceStreamServerPort(ushort arg);
    void setQuotesCount(cxdata::marketdata::DataIntervalType unit, int count);

signals:
    void localeChanged(QString locale);
    void stayInDrawingModeChanged(bool arg);
    void magnetEnabledChanged(bool arg);
    void autosaveChanged(bool arg);
    void saveIntervalChanged(int arg);
    void autoloadWorkspaceChanged(bool arg);
    void fontSizeChanged(double arg);
    void enablePriceStreamServerChanged(bool arg);
    void priceStreamServerPortChanged(ushort arg);

private:
    QString m_locale;
    bool m_stayInDrawingMode = true;
    bool m_autosave = false;
    int m_saveInterval = 10;
    bool m_autoloadWorkspace = false;
    double m_fontSize = 0.0;
    bool m_enablePriceStreamServer = false;
    ushort m_priceStreamServerPort = 1;
    QMap<cxdata::marketdata::DataIntervalType, int> m_quotesCount;
};
