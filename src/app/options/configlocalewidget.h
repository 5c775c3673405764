#pragma once

// The regional-format tab of the options dialog: the system's locale or one language and
// country of the locale library, with examples of how the choice formats numbers, dates,
// times and amounts. The choice is the settings object's locale, a BCP 47 name (empty for the
// system's locale); the page reads and writes it only when the dialog says so.

#include <QDateTime>
#include <QLocale>
#include <QPair>
#include <QWidget>

#include <memory>

class OrvaneSettings;

namespace Ui {
class ConfigLocaleWidget;
}

// The item data of every list entry: a language and a country, in this order. Registered as
// "LocalePair" when the first page is created.
using LocalePair = QPair<QLocale::Language, QLocale::Country>;

class ConfigLocaleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigLocaleWidget(QWidget *parent = nullptr);
    ~ConfigLocaleWidget() override;

    // Builds the list (entry 0 the system's locale, then every language and country the
    // locale library has data for, by text) and selects the stored choice; a stored name that
    // matches no entry selects entry 0. Without a settings object entry 0 is selected.
    void readSettings(OrvaneSettings *settings);
    // Entry 0 stores an empty name, any other entry the BCP 47 name of its locale.
    void writeSettings(OrvaneSettings *settings);

    // The moment every date and time example shows: when the page was created.
    QDateTime exampleDateTime() const { return m_dateTime; }

private slots:
    void updateLocalizationExamples();

private:
    std::unique_ptr<Ui::ConfigLocaleWidget> m_ui;
    QDateTime m_dateTime;
};
