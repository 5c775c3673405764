// The record of study files that ended a study host or ran past their limit: a file is known
// by its path and its text, a changed text frees it, the record outlives the object that wrote
// it, and a record file that cannot be read safely (or is not a record at all) counts as empty
// without stopping the next record.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "scripting/studyhost/studyfilefaults.h"
#include "support/testfiles.h"

class tst_StudyFileFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_dir.reset(); }

    void recordedUntilTheTextChanges_data();
    void recordedUntilTheTextChanges();
    void forgetAndOtherFilesAreApart();
    void changedAndRemovedFilesLeaveTheRecord();
    void unreadableRecordCountsAsEmpty_data();
    void unreadableRecordCountsAsEmpty();

private:
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    StudyFileFaults faults() const { return StudyFileFaults(path(QStringLiteral("faults.ini"))); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_StudyFileFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_StudyFileFaults::recordedUntilTheTextChanges_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("known");
    const QString text = QStringLiteral("var a = [];\nString(a);\n");
    QTest::newRow("same text") << text << text << true;
    // Read as text (the scan) or as bytes (a pane): the same file.
    QTest::newRow("other line ends") << text << QString(text).replace("\n", "\r\n") << true;
    QTest::newRow("byte order mark") << text << QString(QChar(0xFEFF)) + text << true;
    QTest::newRow("mended") << text << QStringLiteral("var a = [];\n") << false;
    QTest::newRow("one more space") << text << text + QLatin1Char(' ') << false;
    QTest::newRow("emptied") << text << QString() << false;
    QTest::newRow("not latin") << QStringLiteral("var n = 'Ünïcødé ✓';") << QStringLiteral("var n = 'Ünïcødé ✓';")
                               << true;
}

void tst_StudyFileFaults::recordedUntilTheTextChanges()
{
    QFETCH(QString, recorded);
    QFETCH(QString, asked);
    QFETCH(bool, known);
    const QString file = path(QStringLiteral("deep.js"));
    QVERIFY(writeFile(file, recorded.toUtf8()));
    faults().record(file, recorded, QStringLiteral("it crashed (signal 11)"));

    // A new object on the same record file, as the next start makes one: the entry is on disk.
    QCOMPARE(faults().faultOf(file, asked), known ? QStringLiteral("it crashed (signal 11)") : QString());
    // The path is the file's whole path, however it was written.
    const QString roundabout = m_dir->path() + QStringLiteral("/sub/../deep.js");
    QDir().mkpath(path(QStringLiteral("sub")));
    QCOMPARE(faults().faultOf(roundabout, asked).isEmpty(), !known);
}

void tst_StudyFileFaults::forgetAndOtherFilesAreApart()
{
    const QString a = path(QStringLiteral("a.js"));
    const QString b = path(QStringLiteral("b.js"));
    QVERIFY(writeFile(a, "for (;;) {}"));
    QVERIFY(writeFile(b, "String(deep)"));
    faults().record(a, QStringLiteral("for (;;) {}"), QStringLiteral("it did not finish within 5 s"));
    faults().record(b, QStringLiteral("String(deep)"), QStringLiteral("it crashed (signal 11)"));
    // A second record of one file replaces its entry.
    faults().record(b, QStringLiteral("String(deep)"), QStringLiteral("it ran out of memory"));
    QCOMPARE(faults().entries().size(), 2);
    QCOMPARE(faults().faultOf(b, QStringLiteral("String(deep)")), QStringLiteral("it ran out of memory"));

    faults().forget(b);
    QVERIFY(faults().faultOf(b, QStringLiteral("String(deep)")).isEmpty());
    QCOMPARE(faults().faultOf(a, QStringLiteral("for (;;) {}")), QStringLiteral("it did not finish within 5 s"));
    // Forgetting what was never recorded changes nothing.
    faults().forget(path(QStringLiteral("never.js")));
    QCOMPARE(faults().entries().size(), 1);
}

void tst_StudyFileFaults::changedAndRemovedFilesLeaveTheRecord()
{
    const QString changed = path(QStringLiteral("changed.js"));
    const QString removed = path(QStringLiteral("removed.js"));
    const QString kept = path(QStringLiteral("kept.js"));
    for (const QString &file : {changed, removed, kept}) {
        QVERIFY(writeFile(file, "bad"));
        faults().record(file, QStringLiteral("bad"), QStringLiteral("it crashed"));
    }
    QCOMPARE(faults().entries().size(), 3);
    QVERIFY(writeFile(changed, "good"));
    QVERIFY(QFile::remove(removed));
    // Entries that tell nothing any more go with the next write.
    faults().record(path(QStringLiteral("new.js")), QStringLiteral("other"), QStringLiteral("it crashed"));
    QStringList paths;
    for (const StudyFileFaults::Entry &entry : faults().entries())
        paths << QFileInfo(entry.path).fileName();
    QCOMPARE(paths, QStringList({"kept.js", "new.js"}));
}

void tst_StudyFileFaults::unreadableRecordCountsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("contents");
    // Qt's reader trusts the counts of a stored list: this one asks for 2^32 entries.
    QTest::newRow("hostile variant") << QByteArray("[files]\n1\\path=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n"
                                                   "1\\hash=x\n1\\reason=y\nsize=1\n");
    QTest::newRow("not a record") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("huge size") << QByteArray("[files]\nsize=2147483647\n");
    QTest::newRow("entries without hash") << QByteArray("[files]\n1\\path=/a.js\n1\\reason=r\nsize=1\n");
}

void tst_StudyFileFaults::unreadableRecordCountsAsEmpty()
{
    QFETCH(QByteArray, contents);
    QVERIFY(writeFile(faults().recordFile(), contents));
    QVERIFY(faults().entries().isEmpty());
    QVERIFY(faults().faultOf(QStringLiteral("/a.js"), QString()).isEmpty());

    const QString file = path(QStringLiteral("c.js"));
    QVERIFY(writeFile(file, "x"));
    faults().record(file, QStringLiteral("x"), QStringLiteral("it crashed"));
    QCOMPARE(faults().faultOf(file, QStringLiteral("x")), QStringLiteral("it crashed"));
}

QTEST_MAIN(tst_StudyFileFaults)
#include "tst_studyfilefaults.moc"
