/*
 * Drives the options dialog through its widgets and checks what reaches the settings object, the
 * shell's notification flag, the INI file in the config folder and the identity plate image.
 * Before each test init() makes fresh folders, a fake shell and new settings, and services()
 * bundles them for the dialog. Widgets are looked up by object name, so those names are part of
 * what is tested. The usual course is to prepare the stores, build a dialog, change controls,
 * click a button and compare the stores. Other tests call replaceIdentityPlate() directly, open
 * dialogs through the application's action or grab a picture.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/actions/applicationactions.h"
#include "app/options/configlocalewidget.h"
#include "app/options/configproxywidget.h"
#include "app/security/credentialcipher.h"
#include "app/options/datarangesettingspage.h"
#include "app/options/optiondialog.h"
#include "app/settings/orvanesettings.h"
#include "app/facade/appservices.h"
#include "support/fakeapplicationshell.h"
#include "support/testfiles.h"
#include "support/testhome.h"

using cxdata::marketdata::DataIntervalType;

namespace {

// Searches the whole tree below parent, not just its direct children. Callers tend to dereference
// the result at once, so the warning is what tells which name was missing.
template<typename T>
T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

QPushButton *dialogButton(const OptionDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

QToolButton *platePreview(const OptionDialog &dialog)
{
    return child<QToolButton>(dialog, "identityPlatePreview");
}

// The format is given explicitly, so the suffix of the path does not choose it. The result is
// false when the file cannot be written, and callers check it before they go on.
bool writeImage(const QString &path, const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// A key such as "proxy/hostName" lies in the group "proxy", so the group's presence tells whether
// any proxy value has been stored.
QStringList groupsOfConfig(const AppServices &services)
{
    return QSettings(services.settingsFile(), QSettings::IniFormat).childGroups();
}

} // namespace

// QTest runs initTestCase() once, and init() and cleanup() around each test and each data row. A
// slot whose name ends in _data fills the rows for the slot of the same name without that ending.
class tst_optiondialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void listSelectsPageAndHeading();
    void loadsEveryControl();
    void writesOnlyOnApplyOrOk_data();
    void writesOnlyOnApplyOrOk();
    void enablementFollowsCheckBoxes_data();
    void enablementFollowsCheckBoxes();
    void fontSize_data();
    void fontSize();

    void defaultIdentityPlatePreview();
    void identityPlatePreviewScaling_data();
    void identityPlatePreviewScaling();
    void unreadableImageIsStillCopied();
    void applyCopiesThePendingPlateEachTime();
    void vanishedPendingFileLeavesThePlate();
    void restoreDefaultDeletesAtOnce();
    void replaceIdentityPlate_data();
    void replaceIdentityPlate();

    void optionsActionOpensADialogEachTime();
    void screenshot();

private:
    // Worked out anew on each call, so it follows the config folder that init() has just made.
    QString plate() const { return OptionDialog::identityPlatePath(services()); }
    // The dialog's settings, its shell's notification flag and m_config as its folder.
    AppServices services() const
    {
        // The settings and shell are handed over as raw pointers while the fixture keeps
        // ownership. Whatever is built from this bundle must be gone before cleanup() runs.
        AppServices services;
        services.settingsFolder = m_config->path();
        services.settings = m_settings.get();
        services.shell = m_shell.get();
        return services;
    }

    // Made once and kept for the whole run, unlike the members below, which init() replaces.
    std::unique_ptr<TestHome> m_home;
    // Holds the INI file and the plate. Replacing it removes the folder of the test before, so no
    // plate or proxy group carries over.
    std::unique_ptr<QTemporaryDir> m_config;
    // Source images live here, apart from the config folder, so a source and its copied plate are
    // different files.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<OrvaneSettings> m_settings;
    std::unique_ptr<FakeApplicationShell> m_shell;
};

void tst_optiondialog::initTestCase()
{
    // Must come before init() builds the first OrvaneSettings.
    m_home.reset(new TestHome);
    QVERIFY(m_home->isValid());
    // By default Qt quits the application once the last visible window is closed. The action test
    // closes its dialogs while the run still has to go on.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_optiondialog::init()
{
    m_config.reset(new QTemporaryDir);
    m_files.reset(new QTemporaryDir);
    QVERIFY(m_config->isValid() && m_files->isValid());
    m_shell.reset(new FakeApplicationShell);
    m_settings.reset(new OrvaneSettings);
    // Gives writesOnlyOnApplyOrOk() a known true value to switch off.
    m_settings->setMagnetEnabled(true);
}

void tst_optiondialog::cleanup()
{
    // Dialogs in the tests are local variables or have been waited for, so none still points at
    // the settings or the shell here.
    m_settings.reset();
    m_shell.reset();
    // The default locale is shared by the whole process. Putting it back keeps a change made
    // during one test from reaching the next.
    QLocale::setDefault(QLocale::system());
}

void tst_optiondialog::form()
{
    OptionDialog dialog(services());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(dialog.size(), QSize(800, 569));
    QVERIFY(!dialog.isModal());

    auto *list = child<QListWidget>(dialog, "listWidget");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries.append(list->item(i)->text());
        QVERIFY(list->item(i)->icon().isNull());
    }
    // The order counts, not just the set of entries: row n of the list belongs to page n of the
    // stack.
    QCOMPARE(entries, (QStringList{"Charts", "Environment", "Network", "Web Query", "User Interface",
                                   "Personalization", "Language"}));
    QCOMPARE(list->currentRow(), 0);

    auto *heading = child<QLabel>(dialog, "heading");
    QCOMPARE(heading->text(), QStringLiteral("Charts"));
    QVERIFY(heading->font().bold());
    QCOMPARE(heading->font().pointSize(), 14);

    auto *stack = child<QStackedWidget>(dialog, "stackedWidget");
    // The numbers in these names do not follow the page order: "page_2" is row 0, Charts, and
    // "page" is row 1, Environment.
    const char *pages[] = {"page_2", "page", "page_3", "pageWebQuery", "pageUserInterface", "page_4", "pageLocale"};
    QCOMPARE(stack->count(), 7);
    QCOMPARE(stack->currentIndex(), 0);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(stack->widget(i)->objectName(), QLatin1String(pages[i]));
        // Finds the first tab widget anywhere inside the page. Every page must have one, opened at
        // its first tab.
        auto *tabs = stack->widget(i)->findChild<QTabWidget *>();
        QVERIFY(tabs);
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // The pages, under the names the dialog's code and styles address them by.
    QVERIFY(child<DataRangeSettingsPage>(dialog, "dataRange"));
    QVERIFY(child<ConfigProxyWidget>(dialog, "proxy"));
    auto *scroll = child<QScrollArea>(dialog, "scrollAreaLocale");
    QVERIFY(scroll->widgetResizable());
    QVERIFY(scroll->widget()->findChild<ConfigLocaleWidget *>(QStringLiteral("widgetConfLocale")));

    auto *interval = child<QSpinBox>(dialog, "saveInterval");
    QCOMPARE(interval->minimum(), 1);
    QCOMPARE(interval->maximum(), 120);
    auto *port = child<QSpinBox>(dialog, "priceStreamServerPort");
    QCOMPARE(port->minimum(), 1);
    // 65535 is the highest TCP port and also the largest value that fits the ushort the settings
    // return.
    QCOMPARE(port->maximum(), 65535);
    auto *font = child<QSpinBox>(dialog, "fontSizeSpinBox");
    QCOMPARE(font->maximum(), 99);
    QCOMPARE(font->suffix(), QStringLiteral(" pt"));

    auto *buttons = child<QDialogButtonBox>(dialog, "buttonBox");
    QCOMPARE(buttons->standardButtons(),
             QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel);

    QToolButton *preview = platePreview(dialog);
    QVERIFY(preview->autoRaise());
    QVERIFY(preview->minimumHeight() >= 70);
    QCOMPARE(preview->popupMode(), QToolButton::MenuButtonPopup);
    // A failed QVERIFY leaves the test function, so a missing menu ends the test here and is not
    // dereferenced below.
    QVERIFY(preview->menu());
    QCOMPARE(preview->menu()->actions().size(), 1);
    QCOMPARE(preview->menu()->actions().at(0)->text(), QStringLiteral("Restore Default"));
}

void tst_optiondialog::listSelectsPageAndHeading()
{
    OptionDialog dialog(services());
    auto *list = child<QListWidget>(dialog, "listWidget");
    auto *stack = child<QStackedWidget>(dialog, "stackedWidget");
    // The dialog opens on row 0, so starting there would change nothing. In this order each step
    // is a real change, forwards as well as backwards, and 0 is reached from 2.
    for (int row : {4, 6, 2, 0}) {
        list->setCurrentRow(row);
        QCOMPARE(stack->currentIndex(), row);
        QCOMPARE(child<QLabel>(dialog, "heading")->text(), list->item(row)->text());
    }
}

void tst_optiondialog::loadsEveryControl()
{
    // The values are chosen to differ from what a fresh OrvaneSettings holds, such as true for
    // drawing mode or 10 for the save interval. A control that is never loaded then fails its
    // check below.
    m_settings->setStayInDrawingMode(false);
    m_settings->setMagnetEnabled(false);
    m_settings->setAutosave(true);
    m_settings->setSaveInterval(25);
    m_settings->setEnablePriceStreamServer(true);
    m_settings->setPriceStreamServerPort(6001);
    m_settings->setQuotesCount(DataIntervalType::Day, 123);
    m_settings->setQuotesCount(DataIntervalType::Minute, 77);
    m_settings->setFontSize(11.0);
    m_settings->setLocale(QStringLiteral("de-CH"));
    // All stores have to be filled before the dialog is built, since no separate load call
    // follows.
    m_shell->notifications = false;
    {
        // The inner scope destroys this QSettings, which writes its values out before the dialog
        // reads the file.
        QSettings config(services().settingsFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("proxy/proxyType"), 2);
        config.setValue(QStringLiteral("proxy/proxyProtocol"), 3);
        config.setValue(QStringLiteral("proxy/hostName"), QStringLiteral("proxy.lan"));
        config.setValue(QStringLiteral("proxy/port"), 3128);
    }

    OptionDialog dialog(services());
    QVERIFY(!child<QCheckBox>(dialog, "stayInDrawingMode")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "magnetEnabled")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "autosave")->isChecked());
    QCOMPARE(child<QSpinBox>(dialog, "saveInterval")->value(), 25);
    QVERIFY(!child<QCheckBox>(dialog, "notificationsEnabled")->isChecked());
    // The stored proxyType 2 selects this radio button.
    QVERIFY(child<QRadioButton>(dialog, "userProxy")->isChecked());
    // Compares the item's data, not its index. The two differ: writesOnlyOnApplyOrOk() picks index
    // 0 and finds 1 stored.
    QCOMPARE(child<QComboBox>(dialog, "proxyType")->currentData(), QVariant(3));
    QCOMPARE(child<QLineEdit>(dialog, "hostName")->text(), QStringLiteral("proxy.lan"));
    QCOMPARE(child<QSpinBox>(dialog, "port")->value(), 3128);
    QVERIFY(child<QCheckBox>(dialog, "enablePriceStreamServer")->isChecked());
    QCOMPARE(child<QSpinBox>(dialog, "priceStreamServerPort")->value(), 6001);
    auto *dataRange = child<DataRangeSettingsPage>(dialog, "dataRange");
    QCOMPARE(dataRange->barsSpinBox(DataIntervalType::Day)->value(), 123);
    QCOMPARE(dataRange->barsSpinBox(DataIntervalType::Minute)->value(), 77);
    QVERIFY(child<QCheckBox>(dialog, "useFontSize")->isChecked());
    QCOMPARE(child<QSpinBox>(dialog, "fontSizeSpinBox")->value(), 11);
    // The combo box shows a readable name for the stored code "de-CH".
    QCOMPARE(child<QComboBox>(dialog, "comboBoxLocale")->currentText(), QStringLiteral("German (Switzerland)"));
}

void tst_optiondialog::writesOnlyOnApplyOrOk_data()
{
    // The button travels as an int, which needs no metatype registration, and is cast back just
    // before the click.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("written");
    QTest::newRow("Apply") << int(QDialogButtonBox::Apply) << true;
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << true;
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << false;
}

// Changes the controls, proves that nothing has been stored, then clicks the row's button. The
// flag written serves as the expected value for everything that follows: either all of the changes
// arrive or none does.
void tst_optiondialog::writesOnlyOnApplyOrOk()
{
    QFETCH(int, button);
    QFETCH(bool, written);

    const QString source = m_files->filePath(QStringLiteral("brand.png"));
    QVERIFY(writeImage(source, QSize(40, 20), Qt::red));

    OptionDialog dialog(services());
    // Change every control away from what the settings hold.
    child<QCheckBox>(dialog, "stayInDrawingMode")->setChecked(false);
    child<QCheckBox>(dialog, "magnetEnabled")->setChecked(false);
    child<QCheckBox>(dialog, "autosave")->setChecked(true);
    child<QSpinBox>(dialog, "saveInterval")->setValue(42);
    child<QCheckBox>(dialog, "notificationsEnabled")->setChecked(false);
    child<QRadioButton>(dialog, "userProxy")->setChecked(true);
    child<QComboBox>(dialog, "proxyType")->setCurrentIndex(0);
    child<QLineEdit>(dialog, "hostName")->setText(QStringLiteral("socks.lan"));
    child<QSpinBox>(dialog, "port")->setValue(1080);
    child<QLineEdit>(dialog, "user")->setText(QStringLiteral("ann"));
    child<QLineEdit>(dialog, "password")->setText(QStringLiteral("pw"));
    child<QCheckBox>(dialog, "enablePriceStreamServer")->setChecked(true);
    child<QSpinBox>(dialog, "priceStreamServerPort")->setValue(6002);
    child<DataRangeSettingsPage>(dialog, "dataRange")->barsSpinBox(DataIntervalType::Day)->setValue(456);
    child<QCheckBox>(dialog, "useFontSize")->setChecked(true);
    child<QSpinBox>(dialog, "fontSizeSpinBox")->setValue(13);
    auto *locales = child<QComboBox>(dialog, "comboBoxLocale");
    locales->setCurrentIndex(locales->findText(QStringLiteral("German (Switzerland)")));
    // Sets the pending image directly, so no file chooser has to be driven.
    dialog.setPendingIdentityPlate(source);

    // Nothing has reached the settings, the file or the plate yet.
    QVERIFY(m_settings->stayInDrawingMode());
    QVERIFY(m_settings->magnetEnabled());
    // 10 is the untouched value; the spin box already shows 42.
    QCOMPARE(m_settings->saveInterval(), 10);
    QVERIFY(m_shell->notifications);
    QVERIFY(!groupsOfConfig(services()).contains(QStringLiteral("proxy")));
    QCOMPARE(m_settings->quotesCount(DataIntervalType::Day), 0);
    QCOMPARE(m_settings->locale(), QString());
    QVERIFY(!QFile::exists(plate()));

    dialogButton(dialog, QDialogButtonBox::StandardButton(button))->click();

    // This flag, the magnet and the notifications start as true and were switched off above, so a
    // successful write reads as false. Autosave and the price stream server go the other way.
    QCOMPARE(m_settings->stayInDrawingMode(), !written);
    QCOMPARE(m_settings->magnetEnabled(), !written);
    QCOMPARE(m_settings->autosave(), written);
    QCOMPARE(m_settings->saveInterval(), written ? 42 : 10);
    QCOMPARE(m_shell->notifications, !written);
    QCOMPARE(m_settings->enablePriceStreamServer(), written);
    // The cast is needed because QCOMPARE wants both sides to have the same type. An untouched
    // port reads as 1.
    QCOMPARE(m_settings->priceStreamServerPort(), ushort(written ? 6002 : 1));
    QCOMPARE(m_settings->quotesCount(DataIntervalType::Day), written ? 456 : 0);
    QCOMPARE(m_settings->fontSize(), written ? 13.0 : 0.0);
    QCOMPARE(m_settings->locale(), written ? QStringLiteral("de-CH") : QString());
    QCOMPARE(QFile::exists(plate()), written);

    // Opened only after the click, so it sees what the dialog has stored.
    QSettings config(services().settingsFile(), QSettings::IniFormat);
    QCOMPARE(config.childGroups().contains(QStringLiteral("proxy")), written);
    if (written) {
        QCOMPARE(config.value(QStringLiteral("proxy/proxyType")).toInt(), 2);
        // Index 0 of the protocol box carries the value 1, and that value is stored, not the
        // index.
        QCOMPARE(config.value(QStringLiteral("proxy/proxyProtocol")).toInt(), 1);
        QCOMPARE(config.value(QStringLiteral("proxy/hostName")).toString(), QStringLiteral("socks.lan"));
        QCOMPARE(config.value(QStringLiteral("proxy/port")).toInt(), 1080);
        QCOMPARE(config.value(QStringLiteral("proxy/user")).toString(), QStringLiteral("ann"));
        // The password must not appear as plain text in the INI file, so its stored form is
        // checked first.
        const QByteArray stored = config.value(QStringLiteral("proxy/password")).toString().toLatin1();
        QVERIFY(isCipherStoredForm(stored));
        // Checked by decrypting, with a passphrase obtained from the config folder's path. A
        // dialog that used another folder for its passphrase would fail here.
        QCOMPARE(decryptWithPassphrase(stored, credentialPassphrase(m_config->path())), QByteArray("pw"));
        // The plate is a byte for byte copy of the source; the image is not encoded again.
        QCOMPARE(readFile(plate()), readFile(source));
    } else {
        // Cancel reads the controls back from the settings.
        QVERIFY(child<QCheckBox>(dialog, "stayInDrawingMode")->isChecked());
        QCOMPARE(child<QSpinBox>(dialog, "saveInterval")->value(), 10);
        QVERIFY(child<QRadioButton>(dialog, "noProxy")->isChecked());
        // Index 0 is the entry shown when the settings hold an empty locale.
        QCOMPARE(locales->currentIndex(), 0);
    }
}

void tst_optiondialog::enablementFollowsCheckBoxes_data()
{
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<QString>("spinBox");
    // The columns are QString, and QTestData converts these plain literals to that type.
    QTest::newRow("autosave") << "autosave" << "saveInterval";
    QTest::newRow("font size") << "useFontSize" << "fontSizeSpinBox";
}

// The check box must switch its spin box both ways at once, without an Apply. Going on and off
// again catches a connection that only ever enables.
void tst_optiondialog::enablementFollowsCheckBoxes()
{
    QFETCH(QString, checkBox);
    QFETCH(QString, spinBox);
    // Autosave off and no font size: both start disabled.
    OptionDialog dialog(services());
    auto *check = child<QCheckBox>(dialog, qPrintable(checkBox));
    auto *spin = child<QSpinBox>(dialog, qPrintable(spinBox));
    QVERIFY(!check->isChecked());
    QVERIFY(!spin->isEnabled());
    check->setChecked(true);
    QVERIFY(spin->isEnabled());
    check->setChecked(false);
    QVERIFY(!spin->isEnabled());
}

void tst_optiondialog::fontSize_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("shown"); // -1: the application font's size
    QTest::addColumn<bool>("uncheckBeforeApply");
    QTest::addColumn<double>("applied");

    // Rounding would show 11, so this row proves that the fraction is cut off. Applying then
    // stores the whole number: 10.7 becomes 10.0 although no one edited it.
    QTest::newRow("10.7 shows 10") << 10.7 << true << 10 << false << 10.0;
    // A size of 0 stands for "no own font size". Clearing the check box must store 0, even though
    // the spin box was loaded with 12.
    QTest::newRow("unchecked stores 0") << 12.0 << true << 12 << true << 0.0;
    // The spin box shows the application font's size only as a suggestion. While the check box is
    // off, Apply must not store that number.
    QTest::newRow("none: the application font") << 0.0 << false << -1 << false << 0.0;
}

void tst_optiondialog::fontSize()
{
    QFETCH(double, stored);
    QFETCH(bool, checked);
    QFETCH(int, shown);
    QFETCH(bool, uncheckBeforeApply);
    QFETCH(double, applied);

    m_settings->setFontSize(stored);
    OptionDialog dialog(services());
    QCOMPARE(child<QCheckBox>(dialog, "useFontSize")->isChecked(), checked);
    // The real size of the application font depends on the platform, so it is asked for here and
    // not written into the row.
    QCOMPARE(child<QSpinBox>(dialog, "fontSizeSpinBox")->value(),
             shown < 0 ? QApplication::font().pointSize() : shown);
    if (uncheckBeforeApply)
        child<QCheckBox>(dialog, "useFontSize")->setChecked(false);
    dialogButton(dialog, QDialogButtonBox::Apply)->click();
    QCOMPARE(m_settings->fontSize(), applied);
}

void tst_optiondialog::defaultIdentityPlatePreview()
{
    QVERIFY(!QFile::exists(plate()));
    OptionDialog dialog(services());
    QToolButton *preview = platePreview(dialog);
    QVERIFY(!preview->icon().isNull());
    QCOMPARE(preview->text(), QString());
    // This is the same 128 by 64 box that identityPlatePreviewScaling() scales into.
    QCOMPARE(preview->iconSize(), QSize(128, 64));

    // Nothing to delete: the preview only goes back to the default.
    dialog.setPendingIdentityPlate(QStringLiteral("/no/such/image.png"));
    // The missing image clears the icon first. Otherwise the check after the trigger would pass
    // even if restoring did nothing.
    QVERIFY(preview->icon().isNull());
    preview->menu()->actions().at(0)->trigger();
    QVERIFY(!preview->icon().isNull());
    QCOMPARE(preview->text(), QString());
    // The pending path has to be dropped as well, or a later Apply would still try to copy it.
    QCOMPARE(dialog.pendingIdentityPlate(), QString());
    QVERIFY(!QFile::exists(plate()));
}

void tst_optiondialog::identityPlatePreviewScaling_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("shown");
    // Smaller than the box, and not enlarged to fill it.
    QTest::newRow("64 by 32 unscaled") << QSize(64, 32) << QSize(64, 32);
    QTest::newRow("128 by 64 unscaled") << QSize(128, 64) << QSize(128, 64);
    // The scale is the smaller of 128/1000 and 64/1000, which is 0.064, so the height limits the
    // result to 64 by 64.
    QTest::newRow("1000 by 1000 to 64 by 64") << QSize(1000, 1000) << QSize(64, 64);
    // Here the width limits: 128/512 is 0.25, less than 64/64, so the height shrinks to 16 and the
    // proportions stay.
    QTest::newRow("wide 512 by 64 to 128 by 16") << QSize(512, 64) << QSize(128, 16);
}

void tst_optiondialog::identityPlatePreviewScaling()
{
    QFETCH(QSize, image);
    QFETCH(QSize, shown);
    const QString path = m_files->filePath(QStringLiteral("plate.png"));
    QVERIFY(writeImage(path, image, Qt::blue));

    OptionDialog dialog(services());
    // The expected sizes hold for a ratio of 1 only, so a run on a scaled display stops here with
    // a clear reason.
    QCOMPARE(dialog.devicePixelRatioF(), 1.0);
    dialog.setPendingIdentityPlate(path);
    const QList<QSize> sizes = platePreview(dialog)->icon().availableSizes();
    // The icon must hold exactly one pixmap of the shown size, so the scaling took place before
    // the icon was set.
    QCOMPARE(sizes, QList<QSize>{shown});
    QCOMPARE(platePreview(dialog)->text(), QString());
}

// Failing to load affects the preview only. The text takes the place of the icon, and Apply still
// copies the file as it is.
void tst_optiondialog::unreadableImageIsStillCopied()
{
    const QString path = m_files->filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(path, "not an image\n"));
    OptionDialog dialog(services());
    dialog.setPendingIdentityPlate(path);
    QVERIFY(platePreview(dialog)->icon().isNull());
    // The message names the file without its folder.
    QCOMPARE(platePreview(dialog)->text(), QStringLiteral("Could not load image 'notes.txt'"));

    dialogButton(dialog, QDialogButtonBox::Apply)->click();
    QCOMPARE(readFile(plate()), QByteArray("not an image\n"));
    // The target name is fixed, whatever the source is called: a .txt file ends up under the .png
    // name too.
    QVERIFY(plate().endsWith(QStringLiteral("/assets/identity-plate.png")));
}

void tst_optiondialog::applyCopiesThePendingPlateEachTime()
{
    const QString source = m_files->filePath(QStringLiteral("brand.png"));
    QVERIFY(writeImage(source, QSize(10, 10), Qt::green));
    OptionDialog dialog(services());
    dialog.setPendingIdentityPlate(source);
    dialogButton(dialog, QDialogButtonBox::Apply)->click();
    QCOMPARE(readFile(plate()), readFile(source));

    // Removing the copy shows that the second Apply does its own copying. Apply does not clear the
    // pending path; restoring the default does.
    QVERIFY(QFile::remove(plate()));
    dialogButton(dialog, QDialogButtonBox::Apply)->click();
    QCOMPARE(readFile(plate()), readFile(source));
}

void tst_optiondialog::vanishedPendingFileLeavesThePlate()
{
    // Contents that no image could have make it plain below whether the plate was touched.
    QVERIFY(writeFile(plate(), "old plate"));
    const QString source = m_files->filePath(QStringLiteral("brand.png"));
    QVERIFY(writeImage(source, QSize(10, 10), Qt::green));
    OptionDialog dialog(services());
    dialog.setPendingIdentityPlate(source);
    // The dialog remembers the path and not the image, so the copy fails when OK comes to it.
    QVERIFY(QFile::remove(source));
    dialogButton(dialog, QDialogButtonBox::Ok)->click();
    // A failed copy must leave the old plate in place, so the plate may not be deleted before the
    // new contents have been read.
    QCOMPARE(readFile(plate()), QByteArray("old plate"));
}

void tst_optiondialog::restoreDefaultDeletesAtOnce()
{
    QVERIFY(writeImage(plate(), QSize(30, 30), Qt::yellow));
    const QString source = m_files->filePath(QStringLiteral("brand.png"));
    QVERIFY(writeImage(source, QSize(10, 10), Qt::green));

    OptionDialog dialog(services());
    // An existing plate is shown as soon as the dialog is built, unscaled because 30 by 30 fits
    // the box.
    QCOMPARE(platePreview(dialog)->icon().availableSizes(), QList<QSize>{QSize(30, 30)});
    dialog.setPendingIdentityPlate(source);
    // Takes effect at once, without waiting for Apply or OK as the other controls do. It also
    // drops the pending source.
    platePreview(dialog)->menu()->actions().at(0)->trigger();
    QVERIFY(!QFile::exists(plate()));
    QCOMPARE(dialog.pendingIdentityPlate(), QString());

    // Cancel does not bring it back, and nothing is pending for a later Apply.
    dialogButton(dialog, QDialogButtonBox::Cancel)->click();
    QVERIFY(!QFile::exists(plate()));
    dialogButton(dialog, QDialogButtonBox::Apply)->click();
    QVERIFY(!QFile::exists(plate()));
}

void tst_optiondialog::replaceIdentityPlate_data()
{
    QTest::addColumn<QString>("sourceKind"); // "file", "plate" (the plate itself), "folder", "missing"
    QTest::addColumn<bool>("oldPlate");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("plateAfter"); // empty: no plate

    QTest::newRow("replaces the plate") << "file" << true << true << QByteArray("new plate");
    QTest::newRow("first plate") << "file" << false << true << QByteArray("new plate");
    // A source that is the target counts as success, and the contents must survive. Clearing the
    // target before reading the source would lose them.
    QTest::newRow("the plate onto itself is skipped") << "plate" << true << true << QByteArray("old plate");
    // Comparing the two path strings would not notice this case, because the link has a name of
    // its own.
    QTest::newRow("a link to the plate is skipped") << "link" << true << true << QByteArray("old plate");
    // The path exists but cannot be read as a file, so checking for existence alone would not be
    // enough.
    QTest::newRow("unreadable source keeps the old plate") << "folder" << true << false << QByteArray("old plate");
    QTest::newRow("missing source keeps the old plate") << "missing" << true << false << QByteArray("old plate");
}

void tst_optiondialog::replaceIdentityPlate()
{
    QFETCH(QString, sourceKind);
    QFETCH(bool, oldPlate);
    QFETCH(bool, result);
    QFETCH(QByteArray, plateAfter);

    const QString target = plate();
    if (oldPlate)
        QVERIFY(writeFile(target, "old plate"));

    // Each kind turns this path into something else. "plate" replaces it with the target, "link"
    // creates a link at this path pointing to the target, and "missing" matches no branch, so
    // nothing exists there.
    QString source = m_files->filePath(QStringLiteral("source.png"));
    if (sourceKind == QLatin1String("file"))
        QVERIFY(writeFile(source, "new plate"));
    else if (sourceKind == QLatin1String("plate"))
        source = target;
    else if (sourceKind == QLatin1String("link"))
        QVERIFY(QFile::link(target, source));
    else if (sourceKind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(source));

    // Called directly, without a dialog, so that the result can be checked along with the file.
    QCOMPARE(OptionDialog::replaceIdentityPlate(source, target), result);
    QCOMPARE(QFile::exists(target), !plateAfter.isEmpty());
    if (!plateAfter.isEmpty())
        QCOMPARE(readFile(target), plateAfter);
    // No temporary file is left beside the plate.
    QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
             plateAfter.isEmpty() ? QStringList() : QStringList{QStringLiteral("identity-plate.png")});
}

// Two triggers must give two separate dialogs, not raise the first one again.
void tst_optiondialog::optionsActionOpensADialogEachTime()
{
    ApplicationActions actions(services(), QStringLiteral("Orvane"));
    QAction *options = actions.action(ApplicationActions::Options);
    QVERIFY(options->isEnabled());
    options->trigger();
    options->trigger();

    // QPointer turns null when its object is deleted, which is how the end of the test sees that
    // the dialogs are gone.
    QList<QPointer<OptionDialog>> dialogs;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *dialog = qobject_cast<OptionDialog *>(widget))
            dialogs.append(dialog);
    }
    // The count covers the whole process. It works because the dialogs of the other tests are
    // local variables and are destroyed with their test.
    QCOMPARE(dialogs.size(), 2);
    for (const QPointer<OptionDialog> &dialog : qAsConst(dialogs)) {
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        // No one else here deletes these dialogs, so closing has to do it.
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        dialog->close();
    }
    // Closing only schedules the deletion, so the event loop must run before the pointers turn
    // null. Waiting also keeps the dialogs from outliving the settings that cleanup() frees.
    QTRY_VERIFY(dialogs.at(0).isNull() && dialogs.at(1).isNull());
}

void tst_optiondialog::screenshot()
{
    // Walks the enum by number, which relies on the units from Second to Year having consecutive
    // values.
    for (int unit = int(DataIntervalType::Second); unit <= int(DataIntervalType::Year); ++unit)
        m_settings->setQuotesCount(DataIntervalType(unit), 300);
    OptionDialog dialog(services());
    dialog.show();
    // Waits until the window system has really shown the dialog, so the picture is taken of a
    // window that has its final layout.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    // The grabbed image is measured in device pixels: a dialog of 800 by 569 at a ratio of 2 gives
    // 1600 by 1138.
    QCOMPARE(shot.size(), dialog.size() * dialog.devicePixelRatioF());

    // A drawn dialog: text, frames and controls give many colours, not one flat fill.
    QSet<QRgb> colours;
    // Every third pixel in both directions is enough: at 800 by 569 that is 267 times 190, or
    // 50730 samples, instead of 455200.
    for (int y = 0; y < shot.height(); y += 3) {
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    }
    // The number of colours found is the failure message, so a blank picture can be told from one
    // just below the limit.
    QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));

    // The picture is saved only when this variable names a folder. Without it the checks above
    // still run and no file is written.
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("options-dialog.png"))));
    }
}

QTEST_MAIN(tst_optiondialog)
#include "tst_optiondialog.moc"
