/*
 * Checks the options page on which the user picks a locale. The page starts with an empty list;
 * readSettings fills it with the system entry and the sorted language and country pairs, then
 * selects the stored locale. Picking an entry refreshes the example labels, and writeSettings puts
 * the choice into the settings, where an empty name stands for the system. Tests reach the page's
 * widgets by object name. Since storing changes the process-wide default locale, that default is
 * restored after each test.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMetaType>
#include <QSignalSpy>
#include <QTest>

#include "app/options/configlocalewidget.h"
#include "app/settings/orvanesettings.h"

namespace {

// Returns null if the page has no label of that name; form() checks the value labels for this
// before using them.
QLabel *label(const ConfigLocaleWidget &page, const char *name)
{
    return page.findChild<QLabel *>(QLatin1String(name));
}

QComboBox *combo(const ConfigLocaleWidget &page)
{
    return page.findChild<QComboBox *>(QStringLiteral("comboBoxLocale"));
}

} // namespace

class tst_configlocalewidget : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void form();
    void list();
    void examples_data();
    void examples();
    void storesAndReselects_data();
    void storesAndReselects();
    void unknownStoredLocaleSelectsTheSystem();
    void readingAgainDoesNotDuplicate();
};

// Runs after each test function and data row. Without it, a row that stored "de-CH" would leave
// Swiss formats as the default for the next one.
void tst_configlocalewidget::cleanup()
{
    // Storing a locale makes it the process's default.
    QLocale::setDefault(QLocale::system());
}

void tst_configlocalewidget::form()
{
    ConfigLocaleWidget page;
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
    QVERIFY(!combo(page)->isEditable());
    // The list stays empty until readSettings, so a page must read before an entry can be
    // selected.
    QCOMPARE(combo(page)->count(), 0);
    const char *values[] = {"labelLocaleResolvedName", "labelLocaleResolvedLanguage", "labelLocaleResolvedCountry",
                            "labelLocaleNumber",       "labelLocaleDateLong",         "labelLocaleDateShort",
                            "labelLocaleTime",         "labelLocaleTimeShort",        "labelLocaleCurrencyIso"};
    for (const char *name : values) {
        // Must come before the lines that dereference the label; passing the name as message tells
        // which one is absent.
        QVERIFY2(label(page, name), name);
        QCOMPARE(label(page, name)->text(), QStringLiteral("-"));
        QVERIFY(label(page, name)->wordWrap());
    }
    // Lookup by name succeeds only for a type registered at run time, which a declaration alone
    // does not do. It is checked after a page has been made.
    QVERIFY(QMetaType::type("LocalePair") != QMetaType::UnknownType);
}

void tst_configlocalewidget::list()
{
    ConfigLocaleWidget page;
    OrvaneSettings settings;
    page.readSettings(&settings);
    QComboBox *box = combo(page);

    // Item 0 stands for the system, but its data holds the system's actual language and country,
    // like the pairs below it.
    const QLocale system = QLocale::system();
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->itemText(0), QStringLiteral("System - %1 (%2)")
                                   .arg(QLocale::languageToString(system.language()),
                                        QLocale::countryToString(system.country())));
    QCOMPARE(box->itemData(0).value<LocalePair>(), LocalePair(system.language(), system.country()));

    // Hundreds of language and country pairs, by text, each once, never "C" or "any language".
    QVERIFY(box->count() > 300);
    // Starts at 2 so that item 1 is the first left-hand neighbour; the system entry stands outside
    // the sort order.
    for (int i = 2; i < box->count(); ++i) {
        // Strictly less, so this rules out equal texts as well as wrong order. QString's operator
        // compares code units, not by the rules of a language.
        QVERIFY2(box->itemText(i - 1) < box->itemText(i) || (i - 1 == 0), qPrintable(box->itemText(i)));
        const auto pair = box->itemData(i).value<LocalePair>();
        // AnyLanguage is 0 and C is 1, so a greater value excludes both.
        QVERIFY(pair.first > QLocale::C);
        QCOMPARE(box->itemText(i), QStringLiteral("%1 (%2)").arg(QLocale::languageToString(pair.first),
                                                                 QLocale::countryToString(pair.second)));
    }
    // Greater than 0 excludes both -1 for "not found" and the system entry.
    QVERIFY(box->findText(QStringLiteral("German (Switzerland)")) > 0);
    QVERIFY(box->findText(QStringLiteral("English (United States)")) > 0);
    QVERIFY(box->findText(QStringLiteral("Japanese (Japan)")) > 0);
}

void tst_configlocalewidget::examples_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("currency");

    QTest::newRow("German (Switzerland)") << "German (Switzerland)" << "de-CH"
                                          << "Schweizer Hochdeutsch" << "Schweiz"
                                          << QString::fromUtf8("1’234’567.89") << QString::fromUtf8("20’457.99\u00a0CHF");
    // The name is the shortest that identifies the locale: Germany is the default country for
    // German, so "de" is enough, while Switzerland needs "de-CH".
    QTest::newRow("German (Germany)") << "German (Germany)" << "de"
                                      << "Deutsch" << "Deutschland" << "1.234.567,89" << QString::fromUtf8("20.457,99\u00a0EUR");
    QTest::newRow("English (United States)") << "English (United States)" << "en"
                                             << "American English" << "United States"
                                             << "1,234,567.89" << "USD20,457.99";
    // The yen is shown without decimals, so 20457.99 is rounded to 20,458.
    QTest::newRow("Japanese (Japan)") << "Japanese (Japan)" << "ja"
                                      << QString::fromUtf8("日本語") << QString::fromUtf8("日本")
                                      << "1,234,567.89" << "JPY20,458";
}

void tst_configlocalewidget::examples()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, number);
    QFETCH(QString, currency);

    ConfigLocaleWidget page;
    OrvaneSettings settings;
    page.readSettings(&settings);
    const int index = combo(page)->findText(entry);
    QVERIFY(index > 0);
    // Selecting the entry is enough to refresh the labels; nothing has been written to the
    // settings yet.
    combo(page)->setCurrentIndex(index);

    QVERIFY(page.findChild<QGroupBox *>(QStringLiteral("groupBoxLocaleExamples"))->isEnabled());
    QCOMPARE(label(page, "labelLocaleResolvedName")->text(), name);
    QCOMPARE(label(page, "labelLocaleResolvedLanguage")->text(), language);
    QCOMPARE(label(page, "labelLocaleResolvedCountry")->text(), country);
    QCOMPARE(label(page, "labelLocaleNumber")->text(), number);
    QCOMPARE(label(page, "labelLocaleCurrencyIso")->text(), currency);

    // Dates and times are those of the moment the page was made, in the chosen format.
    const QLocale locale(name);
    // The page's own moment is used because the long time format shows seconds, and a fresh clock
    // reading could be one second further on.
    const QDateTime moment = page.exampleDateTime();
    QVERIFY(moment.isValid());
    QCOMPARE(label(page, "labelLocaleDateLong")->text(), locale.toString(moment.date(), QLocale::LongFormat));
    QCOMPARE(label(page, "labelLocaleDateShort")->text(), locale.toString(moment.date(), QLocale::ShortFormat));
    QCOMPARE(label(page, "labelLocaleTime")->text(), locale.toString(moment.time(), QLocale::LongFormat));
    QCOMPARE(label(page, "labelLocaleTimeShort")->text(), locale.toString(moment.time(), QLocale::ShortFormat));
    // The label also carries the chosen locale itself, not just text formatted with it.
    QCOMPARE(label(page, "labelLocaleNumber")->locale(), locale);
}

void tst_configlocalewidget::storesAndReselects_data()
{
    QTest::addColumn<QString>("entry"); // empty: the system entry
    QTest::addColumn<QString>("stored");
    QTest::newRow("German (Switzerland)") << "German (Switzerland)" << "de-CH";
    QTest::newRow("English (United States)") << "English (United States)" << "en";
    QTest::newRow("French (Canada)") << "French (Canada)" << "fr-CA";
    // The list's pairs hold no script, and the stored name has none either.
    QTest::newRow("Serbian (Bosnia And Herzegowina)") << "Serbian (Bosnia And Herzegowina)" << "sr-BA";
    QTest::newRow("system") << QString() << QString();
}

void tst_configlocalewidget::storesAndReselects()
{
    QFETCH(QString, entry);
    QFETCH(QString, stored);

    OrvaneSettings settings;
    // Differs from the stored value of each row, so writing is a real change. It comes before the
    // spy, which therefore does not count it.
    settings.setLocale(QStringLiteral("ja-JP")); // something else before
    QSignalSpy changed(&settings, &OrvaneSettings::localeChanged);
    {
        // The page is gone before the second one opens, so the settings alone carry the choice
        // over.
        ConfigLocaleWidget page;
        page.readSettings(&settings);
        // An empty entry means the system, at index 0; an unknown text would give -1 and fail the
        // next check.
        const int index = entry.isEmpty() ? 0 : combo(page)->findText(entry);
        QVERIFY(index >= 0);
        combo(page)->setCurrentIndex(index);
        QCOMPARE(changed.count(), 0); // only the dialog's apply stores
        page.writeSettings(&settings);
    }
    QCOMPARE(settings.locale(), stored);
    // A single save must announce a single change.
    QCOMPARE(changed.count(), 1);

    ConfigLocaleWidget reopened;
    reopened.readSettings(&settings);
    // Compares two conditions: index 0 must be selected exactly when the row is the system one.
    QCOMPARE(combo(reopened)->currentIndex() == 0, entry.isEmpty());
    if (!entry.isEmpty())
        QCOMPARE(combo(reopened)->currentText(), entry);
}

void tst_configlocalewidget::unknownStoredLocaleSelectsTheSystem()
{
    OrvaneSettings settings;
    // Names no known locale, so no entry matches it.
    settings.setLocale(QStringLiteral("zz-ZZ"));
    ConfigLocaleWidget page;
    page.readSettings(&settings);
    QCOMPARE(combo(page)->currentIndex(), 0);
    page.writeSettings(&settings);
    // Saving the fallback replaces the unknown name with the empty one, so "zz-ZZ" does not
    // survive.
    QCOMPARE(settings.locale(), QString());
}

void tst_configlocalewidget::readingAgainDoesNotDuplicate()
{
    OrvaneSettings settings;
    settings.setLocale(QStringLiteral("de-CH"));
    ConfigLocaleWidget page;
    page.readSettings(&settings);
    const int count = combo(page)->count();
    // Filling must start from a cleared list; appending would double the count and leave each pair
    // in twice.
    page.readSettings(&settings);
    QCOMPARE(combo(page)->count(), count);
    QCOMPARE(combo(page)->currentText(), QStringLiteral("German (Switzerland)"));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(tst_configlocalewidget)
#include "tst_configlocalewidget.moc"
