/*
 * Lets the user choose a regional format and shows sample names, numbers, dates and money in it.
 * readSettings fills the combo box, with the system locale at index 0 and the sorted entries after
 * it, and selects the stored choice. writeSettings stores a language tag, or an empty string for
 * the system entry. Each entry carries a language and country pair, from which the samples and the
 * stored tag are both made.
 */
#include "app/options/configlocalewidget.h"

#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <algorithm>

#include "app/settings/orvanesettings.h"
#include "ui_configlocalewidget.h"

namespace {

// The languages offered: 0 (any language) and 1 (the C locale) are not choices.
constexpr int kFirstLanguage = 2;
// Inclusive and fixed here: a language that Qt numbers higher is not offered until this is raised.
constexpr int kLastLanguage = 338;

struct Entry
{
    QString text;
    LocalePair pair;

    // Both parts count, so two different pairs that happen to share a text both stay in the list.
    bool operator==(const Entry &other) const { return text == other.text && pair == other.pair; }
};

// Every language and country with locale data, ordered by text code unit by code unit, so
// the order is the same in every regional format; exact repeats dropped.
QVector<Entry> localeEntries()
{
    QVector<Entry> entries;
    for (int value = kFirstLanguage; value <= kLastLanguage; ++value) {
        const auto language = QLocale::Language(value);
        // A number without locale data gives an empty list and adds nothing.
        const QList<QLocale::Country> countries = QLocale::countriesForLanguage(language);
        for (const QLocale::Country country : countries) {
            entries.append({QStringLiteral("%1 (%2)").arg(QLocale::languageToString(language),
                                                          QLocale::countryToString(country)),
                            LocalePair(language, country)});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.text < b.text; });
    // unique drops only neighbouring repeats, so the sort has to come first.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

LocalePair pairOf(const QLocale &locale)
{
    return LocalePair(locale.language(), locale.country());
}

} // namespace

// The moment is taken once, so the samples of every locale show the same date and time and can be
// compared.
ConfigLocaleWidget::ConfigLocaleWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ConfigLocaleWidget)
    , m_dateTime(QDateTime::currentDateTime())
{
    qRegisterMetaType<LocalePair>("LocalePair");
    m_ui->setupUi(this);
    connect(m_ui->comboBoxLocale, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ConfigLocaleWidget::updateLocalizationExamples);
}

ConfigLocaleWidget::~ConfigLocaleWidget() = default;

void ConfigLocaleWidget::readSettings(OrvaneSettings *settings)
{
    QComboBox *combo = m_ui->comboBoxLocale;
    // Filling the box changes its index, and each change would refresh the samples; they are
    // refreshed once at the end instead.
    const QSignalBlocker blocker(combo);
    // The dialog reads its pages again when it is cancelled; a second read must not list
    // every entry twice.
    combo->clear();

    const QLocale system = QLocale::system();
    combo->addItem(tr("System - %1 (%2)")
                       .arg(QLocale::languageToString(system.language()), QLocale::countryToString(system.country())),
                   QVariant::fromValue(pairOf(system)));
    const QVector<Entry> entries = localeEntries();
    for (const Entry &entry : entries)
        combo->addItem(entry.text, QVariant::fromValue(entry.pair));
    // Stays the choice when no locale is stored or no entry matches it.
    combo->setCurrentIndex(0);

    if (settings && !settings->locale().isEmpty()) {
        // The settings object made the stored name the default locale.
        const LocalePair current = pairOf(QLocale());
        // Starts after the system entry, which may carry the same pair. Matching it would turn an
        // explicit choice into "follow the system" at the next save.
        for (int i = 1; i < combo->count(); ++i) {
            if (combo->itemData(i).value<LocalePair>() == current) {
                combo->setCurrentIndex(i);
                break;
            }
        }
    }
    updateLocalizationExamples();
}

void ConfigLocaleWidget::writeSettings(OrvaneSettings *settings)
{
    if (!settings)
        return;
    const int index = m_ui->comboBoxLocale->currentIndex();
    // Covers -1, a box without a current entry, as well as the system entry.
    if (index <= 0) {
        settings->setLocale(QString());
        return;
    }
    const auto pair = m_ui->comboBoxLocale->itemData(index).value<LocalePair>();
    // German with Austria is stored as "de-AT".
    settings->setLocale(QLocale(pair.first, pair.second).bcp47Name());
}

void ConfigLocaleWidget::updateLocalizationExamples()
{
    const int index = m_ui->comboBoxLocale->currentIndex();
    const QVariant data = m_ui->comboBoxLocale->itemData(index);
    // Without a current entry itemData gives an invalid value, and the samples are greyed out.
    m_ui->groupBoxLocaleExamples->setEnabled(data.isValid());
    if (!data.isValid())
        return;

    const auto pair = data.value<LocalePair>();
    // The system locale is used directly because it can hold the user's own format settings, which
    // a language and country pair would lose.
    const QLocale locale = index == 0 ? QLocale::system() : QLocale(pair.first, pair.second);

    auto show = [&locale](QLabel *label, const QString &text) {
        label->setLocale(locale);
        label->setText(text);
    };

    show(m_ui->labelLocaleResolvedName, locale.bcp47Name());
    const QString nativeLanguage = locale.nativeLanguageName();
    // Where the locale data has no native name, the English one is shown.
    show(m_ui->labelLocaleResolvedLanguage,
         nativeLanguage.isEmpty() ? QLocale::languageToString(locale.language()) : nativeLanguage);
    const QString nativeCountry = locale.nativeCountryName();
    show(m_ui->labelLocaleResolvedCountry,
         nativeCountry.isEmpty() ? QLocale::countryToString(locale.country()) : nativeCountry);

    // Large enough to show the group separators as well as the decimal sign: 1,234,567.89 in
    // American English, 1.234.567,89 in German.
    show(m_ui->labelLocaleNumber, locale.toString(1234567.89, 'f', 2));
    show(m_ui->labelLocaleDateLong, locale.toString(m_dateTime.date(), QLocale::LongFormat));
    show(m_ui->labelLocaleDateShort, locale.toString(m_dateTime.date(), QLocale::ShortFormat));
    show(m_ui->labelLocaleTime, locale.toString(m_dateTime.time(), QLocale::LongFormat));
    show(m_ui->labelLocaleTimeShort, locale.toString(m_dateTime.time(), QLocale::ShortFormat));
    // The ISO code is passed as the symbol, so the sample reads USD and not a dollar sign.
    show(m_ui->labelLocaleCurrencyIso,
         locale.toCurrencyString(20457.99, locale.currencySymbol(QLocale::CurrencyIsoCode)));
}
