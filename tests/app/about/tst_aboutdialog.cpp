/*
 * Checks the about dialog: its fixed form, the HTML that aboutText() builds, the tree of document
 * plug-ins and the action that opens it. Plug-ins reach the dialog in two ways: addPlugin() gets
 * an object and its metadata directly, while loadPluginsFrom() reads files from a folder.
 * treeTexts() flattens the resulting tree to lists for comparison. initTestCase() has to run
 * first, as it sets the application version that form() expects and keeps the application from
 * quitting when a dialog closes.
 */
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <memory>

#include "app/about/aboutdialog.h"
#include "app/actions/applicationactions.h"
#include "app/about/documentinterface.h"
#include "support/testhome.h"
#include "support/testpaths.h"

namespace {

// A document plug-in's root object, as a loaded plug-in would hand it over.
class FakeDocumentPlugin : public QObject, public DocumentInterface
{
    Q_OBJECT
    Q_INTERFACES(DocumentInterface)

public:
    // All answers are empty, so a text that shows up in the tree can only have come from the
    // metadata.
    QString name() const override { return QString(); }
    QStringList keys() const override { return {}; }
    QString text(const QString &) const override { return QString(); }
    QWidget *create(const QString &) override { return nullptr; }
};

QTreeWidget *tree(const AboutDialog &dialog)
{
    return dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
}

// Each top-level item's text followed by its children's, one list per item.
QList<QStringList> treeTexts(const AboutDialog &dialog)
{
    // A plug-in with two keys gives one list such as Sheets (1.2), Alpha, Sheets (b); only two
    // levels are read.
    QList<QStringList> result;
    QTreeWidget *widget = tree(dialog);
    for (int i = 0; i < widget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = widget->topLevelItem(i);
        QStringList texts{item->text(0)};
        for (int c = 0; c < item->childCount(); ++c)
            texts.append(item->child(c)->text(0));
        result.append(texts);
    }
    return result;
}

QList<AboutDialog *> openAboutDialogs()
{
    QList<AboutDialog *> dialogs;
    // Hidden windows are in this list too, so a dialog left over from another test would count.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *dialog = qobject_cast<AboutDialog *>(widget))
            dialogs.append(dialog);
    }
    return dialogs;
}

} // namespace

class tst_aboutdialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void form();
    void aboutText_data();
    void aboutText();
    void listsDocumentPlugins_data();
    void listsDocumentPlugins();
    void otherPluginsAreNotListed();
    void loadsPluginsFromAFolder();
    void missingFolderListsNothing();
    void aboutActionOpensADialogEachTime();

private:
    // Held by the test object so that it lasts through all the tests, not just initTestCase().
    std::unique_ptr<TestHome> m_home;
};

void tst_aboutdialog::initTestCase()
{
    m_home.reset(new TestHome);
    QVERIFY(m_home->isValid());
    // Closing the last visible dialog would otherwise ask the application to quit while tests
    // still run.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationVersion(QStringLiteral("6.0.16"));
}

void tst_aboutdialog::form()
{
    AboutDialog dialog(QStringLiteral("Corvexa Orvane"), QStringList());
    QCOMPARE(dialog.objectName(), QStringLiteral("AboutDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Corvexa Orvane"));
    QCOMPARE(dialog.size(), QSize(800, 500));

    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("About"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Licence"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Plugins"));
    QCOMPARE(tabs->currentIndex(), 0);
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));

    const QString text = dialog.findChild<QLabel *>(QStringLiteral("label"))->text();
    QVERIFY2(text.startsWith(QStringLiteral("<center><img src=\":/icons/orvane.png\"><h1>Corvexa Orvane</h1><p>6.0.16<p>")),
             qPrintable(text));
    // The compiler's own date and time of the build.
    const QRegularExpression buildLine(QStringLiteral("<p>Built on [A-Z][a-z]{2} [ 123]\\d \\d{4} at \\d\\d:\\d\\d:\\d\\d"));
    // The date has the form Mar  5 2024, where a day below ten is padded with a space; hence the
    // space among the first digits the pattern allows.
    QVERIFY2(buildLine.match(text).hasMatch(), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("</center>")));

    auto *licence = dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    QCOMPARE(licence->source(), QUrl(QStringLiteral("qrc:/resources/licence.html")));
    QVERIFY(licence->toPlainText().contains(QStringLiteral("Licence Terms")));

    // Plug-ins load once the event loop runs; there is no plug-in folder beside the tests.
    QCOMPARE(tree(dialog)->columnCount(), 1);
    // A QTreeWidget whose header was never labelled calls its first column 1.
    QCOMPARE(tree(dialog)->headerItem()->text(0), QStringLiteral("1"));
    // Gives deferred loading its turn, so that the empty tree below is a result and not just the
    // starting state.
    QCoreApplication::processEvents();
    QCOMPARE(tree(dialog)->topLevelItemCount(), 0);
}

void tst_aboutdialog::aboutText_data()
{
    QTest::addColumn<QString>("revision");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("revisionLine"); // empty: none

    const QString revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // The full 40-digit revision replaces %1 in the link, while the visible text is cut to its
    // first ten digits, 0123456789.
    QTest::newRow("revision with its page")
        << revision << "https://source.example/orvane/commit/%1"
        << "<p>From commit <a href=\"https://source.example/orvane/commit/" + revision + "\">0123456789</a>";
    QTest::newRow("revision without a page") << revision << "" << "<p>From commit 0123456789";
    // The revision decides alone: a page address without one yields no line at all.
    QTest::newRow("no revision") << "" << "https://source.example/orvane/commit/%1" << "";
}

void tst_aboutdialog::aboutText()
{
    QFETCH(QString, revision);
    QFETCH(QString, url);
    QFETCH(QString, revisionLine);

    // The title holds an ampersand, which must come out as an HTML entity.
    const QString text = AboutDialog::aboutText(QStringLiteral("A & B"), QStringLiteral("6.0.16"),
                                                QStringLiteral("Mar  5 2024"), QStringLiteral("09:08:07"), revision, url);
    QCOMPARE(text, QStringLiteral("<center><img src=\":/icons/orvane.png\"><h1>A &amp; B</h1>"
                                  "<p>6.0.16<p>Built on Mar  5 2024 at 09:08:07")
                       + revisionLine + QStringLiteral("</center>"));
}

void tst_aboutdialog::listsDocumentPlugins_data()
{
    QTest::addColumn<QVariantMap>("metaData");
    QTest::addColumn<QStringList>("texts");

    // Texts are matched to keys by position: a gets Alpha, while b has no second text and falls
    // back to the name with the key, Sheets (b).
    QTest::newRow("texts shorter than keys")
        << QVariantMap{{"name", "Sheets"}, {"version", "1.2"}, {"keys", QStringList{"a", "b"}}, {"texts", QStringList{"Alpha"}}}
        << QStringList{"Sheets (1.2)", "Alpha", "Sheets (b)"};
    QTest::newRow("no texts")
        << QVariantMap{{"name", "Notes"}, {"version", "2"}, {"keys", QStringList{"memo"}}}
        << QStringList{"Notes (2)", "Notes (memo)"};
    QTest::newRow("no keys") << QVariantMap{{"name", "Empty"}, {"version", "0.1"}} << QStringList{"Empty (0.1)"};
    // Name and version are both empty here, which leaves just the space and the brackets of the
    // pattern name (version).
    QTest::newRow("no metadata") << QVariantMap() << QStringList{" ()"};
}

void tst_aboutdialog::listsDocumentPlugins()
{
    QFETCH(QVariantMap, metaData);
    QFETCH(QStringList, texts);

    AboutDialog dialog(QStringLiteral("Corvexa Orvane"), QStringList());
    FakeDocumentPlugin plugin;
    QVERIFY(dialog.addPlugin(&plugin, metaData));
    QCOMPARE(treeTexts(dialog), QList<QStringList>{texts});
}

void tst_aboutdialog::otherPluginsAreNotListed()
{
    AboutDialog dialog(QStringLiteral("Corvexa Orvane"), QStringList());
    QObject other;
    // Complete metadata does not help an object that lacks DocumentInterface; the interface
    // decides.
    QVERIFY(!dialog.addPlugin(&other, QVariantMap{{"name", "Other"}, {"keys", QStringList{"x"}}}));
    QVERIFY(!dialog.addPlugin(nullptr, QVariantMap()));
    QCOMPARE(tree(dialog)->topLevelItemCount(), 0);
}

void tst_aboutdialog::loadsPluginsFromAFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(testsupport::pathFromEnvironment("ORVANE_TEST_PLUGIN_FILE"), folder.filePath(QStringLiteral("libsheets.so"))));
    QFile notes(folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a plug-in\n");
    notes.close();

    AboutDialog dialog(QStringLiteral("Corvexa Orvane"), QStringList());
    // Has to be announced before loading. The test fails if this warning does not come, so it also
    // proves that the text file was tried.
    QTest::ignoreMessage(QtWarningMsg, "Failed to load plugin: notes.txt");
    dialog.loadPluginsFrom({folder.path()});
    // The same tree as in the first row of listsDocumentPlugins_data(), this time from a plug-in
    // loaded from disk.
    QCOMPARE(treeTexts(dialog), (QList<QStringList>{{"Sheets (1.2)", "Alpha", "Sheets (b)"}}));
}

void tst_aboutdialog::missingFolderListsNothing()
{
    QTemporaryDir parent;
    AboutDialog dialog(QStringLiteral("Corvexa Orvane"), QStringList());
    // The temporary folder is empty, so this path names nothing on disk.
    dialog.loadPluginsFrom({parent.filePath(QStringLiteral("plugins"))});
    QCOMPARE(tree(dialog)->topLevelItemCount(), 0);
}

void tst_aboutdialog::aboutActionOpensADialogEachTime()
{
    ApplicationActions actions(AppServices(), QStringLiteral("Orvane"));
    QCOMPARE(actions.applicationTitle(), QStringLiteral("Orvane"));
    // Changed after construction, so the window titles checked below show that the dialogs take
    // the current title and not the first one.
    actions.setApplicationTitle(QStringLiteral("Corvexa Orvane"));

    actions.action(ApplicationActions::About)->trigger();
    actions.action(ApplicationActions::About)->trigger();
    const QList<AboutDialog *> dialogs = openAboutDialogs();
    QCOMPARE(dialogs.size(), 2);
    // Guarded pointers turn null when their dialog is deleted, which is what the final check waits
    // for.
    QList<QPointer<AboutDialog>> guarded;
    for (AboutDialog *dialog : dialogs) {
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QVERIFY(!dialog->parentWidget());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About Corvexa Orvane"));
        guarded.append(dialog);
        dialog->close();
    }
    // They delete themselves once closed.
    QTRY_VERIFY(guarded.at(0).isNull() && guarded.at(1).isNull());
}

// The moc output is included after this because classes with Q_OBJECT are declared in this source
// file itself.
QTEST_MAIN(tst_aboutdialog)
#include "tst_aboutdialog.moc"
