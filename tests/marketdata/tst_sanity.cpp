/*
 * Pins the integer value of QuotationSide::Ask to 1.
 */
#include <QtTest>
#include "marketdata/marketdatatypes.h"
class tst_sanity : public QObject {
  Q_OBJECT
private slots:
  void ok() { QCOMPARE(int(QuotationSide::Ask), 1); }
};
QTEST_MAIN(tst_sanity)
#include "tst_sanity.moc"
