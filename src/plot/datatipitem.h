#pragma once

// One row of a data tip: a name, a value shown with a number of digits, and a colour. The
// flags tell a row whose value is 0 from a row that has no value, and a heading that names
// the rows below it from a row that carries a value. Negative digits ask the reader to pick
// the decimals from the size of the value.

#include <QColor>
#include <QMetaType>
#include <QString>

class DataTipItem
{
public:
    QString name() const { return m_name; }
    void setName(const QString &name);
    double value() const { return m_value; }
    void setValue(double value);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int digits() const { return m_digits; }
    void setDigits(int digits) { m_digits = digits; }
    bool isHeader() const { return m_header; }
    void setHeader(bool header) { m_header = header; }

    bool isNameSet() const { return m_nameSet; }
    bool isValueSet() const { return m_valueSet; }
    bool isColorSet() const { return m_colorSet; }

private:
    QString m_name;
    double m_value = 0.0;
    QColor m_color;
    int m_digits = 0;
    bool m_header = false;
    bool m_nameSet = false;
    bool m_valueSet = false;
    bool m_colorSet = false;
};

Q_DECLARE_METATYPE(DataTipItem)
