// The format bar's style tool sets: what they emit for user choices and what they keep quiet
// about, the colour thumb's clipboard, and the symbol set's start.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "chart/drawingtoolsets.h"
#include "widgets/styleeditors/brushstylecombobox.h"
#include "widgets/styleeditors/penstylecombobox.h"
#include "widgets/styleeditors/penwidthcombobox.h"

// Each test builds its own tool set, so no state passes between them apart from the application's
// clipboard.
class tst_drawingtoolsets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void penChoicesEmitAndSetPenDoesNot();
    void brushColourEmitsOnce();
    void copiesTheColourName();
    void symbolStart();
};

void tst_drawingtoolsets::penChoicesEmitAndSetPenDoesNot()
{
    PenToolSet set{AppServices()};
    set.setPen(QPen(QColor("#336699"), 2, Qt::DashLine));
    // The spy is attached after the first setPen, so its count starts at zero here; the silence of
    // setPen is checked further down.
    QSignalSpy pens(&set, &PenToolSet::penSelected);
    QCOMPARE(set.pen().color(), QColor("#336699"));
    QCOMPARE(set.pen().width(), 2);
    QCOMPARE(set.pen().style(), Qt::DashLine);

    // The user picks width 5.
    const int five = set.widthBox()->findData(5);
    QVERIFY(five >= 0);
    set.widthBox()->setCurrentIndex(five);
    // QComboBox does not emit activated when the index is set from code, so the test emits it to
    // stand in for the user's pick.
    emit set.widthBox()->activated(five);
    QCOMPARE(pens.count(), 1);
    // takeFirst also empties the spy, which is why the later counts start from 0 again.
    const QPen chosen = pens.takeFirst().first().value<QPen>();
    QCOMPARE(chosen.width(), 5);
    QCOMPARE(chosen.color(), QColor("#336699"));
    QCOMPARE(chosen.style(), Qt::DashLine);

    set.setPen(QPen(Qt::red, 1, Qt::SolidLine));
    QCOMPARE(pens.count(), 0);
    // The pen is already red, so this is no change and stays quiet. Green below differs and emits
    // once.
    set.setColor(Qt::red);
    QCOMPARE(pens.count(), 0);
    set.setColor(Qt::green);
    QCOMPARE(pens.count(), 1);
}

void tst_drawingtoolsets::brushColourEmitsOnce()
{
    BrushToolSet set{AppServices()};
    set.setBrush(QBrush(Qt::blue, Qt::Dense4Pattern));
    QCOMPARE(set.brush(), QBrush(Qt::blue, Qt::Dense4Pattern));
    QSignalSpy brushes(&set, &BrushToolSet::brushSelected);
    set.setColor(Qt::yellow);
    QCOMPARE(brushes.count(), 1);
    // Only the colour changes: the Dense4Pattern set before the spy must survive, and setting
    // yellow a second time adds no signal.
    QCOMPARE(brushes.first().first().value<QBrush>(), QBrush(Qt::yellow, Qt::Dense4Pattern));
    set.setColor(Qt::yellow);
    QCOMPARE(brushes.count(), 1);
}

void tst_drawingtoolsets::copiesTheColourName()
{
    PenToolSet set{AppServices()};
    set.setPen(QPen(Qt::red));
    // The slot is looked up by name at run time, so renaming it still compiles and shows only in
    // the comparison below.
    QMetaObject::invokeMethod(set.colorAction(), "copyToClipboard");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#ff0000"));
}

void tst_drawingtoolsets::symbolStart()
{
    SymbolToolSet set;
    QCOMPARE(set.styleBox()->count(), 15);
    QCOMPARE(set.symbolStyle(), 7);
    QCOMPARE(set.symbolSize(), 16);
}

QTEST_MAIN(tst_drawingtoolsets)
#include "tst_drawingtoolsets.moc"
