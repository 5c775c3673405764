/*
 * Checks a style that wraps a base style and supplies its own dark palette. Expected colours are
 * listed by palette group and role, partly as fixed values and partly derived from one grey in the
 * same steps a shade takes. A last test follows the palette through polish() and then through
 * installation on the application, which is why a full QApplication is needed.
 */
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QtTest>

#include "app/style/darkgraystyle.h"

class tst_darkgraystyle : public QObject
{
    Q_OBJECT

private slots:
    void proxiesFusion();
    void palette_data();
    void palette();
    void polishReplacesThePalette();
};

void tst_darkgraystyle::proxiesFusion()
{
    DarkGrayStyle style(QStringLiteral("Fusion"));
    QVERIFY(style.baseStyle());
    // Lower-cased because the spelling of a style's object name may differ in case from the key
    // used to create it.
    QCOMPARE(style.baseStyle()->objectName().toLower(), QStringLiteral("fusion"));
}

void tst_darkgraystyle::palette_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("expected");

    const QColor grey(68, 68, 68);
    const QColor text(200, 200, 200);
    const QColor disabledText(105, 105, 105);
    const QColor highlight(48, 140, 198);
    // Darkening by 150 and then 135 divides the brightness by 1.5 and 1.35, leaving just under
    // half of the grey's 68. Each call rounds, so the steps are repeated here as they are and not
    // merged into one factor.
    const QColor shadow = grey.darker(150).darker(135);
    // Groups and roles travel through the table as int, which QFETCH can handle without
    // registering the enums as metatypes. palette() casts them back.
    const int active = QPalette::Active;
    const int inactive = QPalette::Inactive;
    const int disabled = QPalette::Disabled;

    QTest::newRow("active window text") << active << int(QPalette::WindowText) << text;
    QTest::newRow("active window") << active << int(QPalette::Window) << grey;
    QTest::newRow("active base") << active << int(QPalette::Base) << QColor(42, 42, 42);
    QTest::newRow("light") << active << int(QPalette::Light) << grey.lighter(150);
    QTest::newRow("mid") << active << int(QPalette::Mid) << grey.darker(130);
    // Midlight is lightened from the mid shade above, not from the grey itself, so changing the
    // mid factor moves this value too.
    QTest::newRow("midlight") << inactive << int(QPalette::Midlight) << grey.darker(130).lighter(110);
    QTest::newRow("button") << active << int(QPalette::Button) << grey;
    QTest::newRow("active shadow") << active << int(QPalette::Shadow) << shadow;
    QTest::newRow("highlighted text") << active << int(QPalette::HighlightedText) << QColor(Qt::white);
    QTest::newRow("link") << active << int(QPalette::Link) << QColor(255, 197, 0);
    QTest::newRow("disabled text") << disabled << int(QPalette::Text) << disabledText;
    QTest::newRow("disabled window text") << disabled << int(QPalette::WindowText) << disabledText;
    QTest::newRow("disabled button text") << disabled << int(QPalette::ButtonText) << disabledText;
    QTest::newRow("disabled base") << disabled << int(QPalette::Base) << grey;
    QTest::newRow("disabled dark") << disabled << int(QPalette::Dark) << QColor(37, 37, 37);
    QTest::newRow("disabled shadow") << disabled << int(QPalette::Shadow) << shadow.lighter(150);
    QTest::newRow("active highlight") << active << int(QPalette::Highlight) << highlight;
    QTest::newRow("inactive highlight") << inactive << int(QPalette::Highlight) << highlight;
    // The highlight is the same blue in the active and inactive groups, so a selection keeps its
    // colour when the window loses focus. The disabled group alone has a different one.
    QTest::newRow("disabled highlight") << disabled << int(QPalette::Highlight) << QColor(145, 141, 126);
}

void tst_darkgraystyle::palette()
{
    QFETCH(int, group);
    QFETCH(int, role);
    QFETCH(QColor, expected);
    DarkGrayStyle style;
    const QPalette palette = style.standardPalette();
    QCOMPARE(palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)), expected);
}

void tst_darkgraystyle::polishReplacesThePalette()
{
    DarkGrayStyle style;
    // Starts from a palette built on red, so equality afterwards can come only from polish()
    // overwriting the caller's object, which it receives by reference.
    QPalette palette(Qt::red);
    style.polish(palette);
    QCOMPARE(palette, style.standardPalette());

    // Installed as the application style, it gives the application its palette.
    auto *installed = new DarkGrayStyle;
    // The application takes ownership of the style and deletes it, so this one is created with new
    // while the others live on the stack. It stays installed after the test ends.
    QApplication::setStyle(installed);
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(105, 105, 105));
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Highlight), QColor(48, 140, 198));
}

QTEST_MAIN(tst_darkgraystyle)
#include "tst_darkgraystyle.moc"
