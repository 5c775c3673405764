#pragma once

// Lets the user choose a chart's data range. Dates are shown and entered as the wall-clock
// time of the exchange's zone: the caller converts a stored date into that zone before
// showing it, and reads it back as a time in that zone.

#include <QDateTime>
#include <QDialog>
#include <QTimeZone>

class QComboBox;
class QDateTimeEdit;

class ChartDataRangeDialog : public QDialog
{
    Q_OBJECT

public:
    enum DataRangeType {
        Dynamic = 0,
        FirstDateOnly = 1, // not offered
        FixedLastDate = 2,
        FixedDateRange = 3,
    };
    Q_ENUM(DataRangeType)

    explicit ChartDataRangeDialog(QWidget *parent = nullptr);
    ~ChartDataRangeDialog() override;

    int dataRangeType() const;
    // A type that is not offered leaves the selection as it is.
    void setDataRangeType(int type);

    // The clock reading in the edit, as a time in the dialog's zone.
    QDateTime firstDate() const;
    QDateTime lastDate() const;
    // Shows the value's date and clock time as they are; an invalid value changes nothing.
    void setFirstDate(const QDateTime &date);
    void setLastDate(const QDateTime &date);

    QTimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone &zone);

public slots:
    void onDataRangeTypeChanged(ChartDataRangeDialog::DataRangeType type);

private:
    QDateTime readEdit(const QDateTimeEdit *edit) const;
    static void showInEdit(QDateTimeEdit *edit, const QDateTime &date);

    QComboBox *m_rangeType = nullptr;
    QDateTimeEdit *m_firstDate = nullptr;
    QDateTimeEdit *m_lastDate = nullptr;
    QTimeZone m_timeZone;
};
