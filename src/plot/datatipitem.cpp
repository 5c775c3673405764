/*
 * Each setter stores its value and raises the matching flag, which no setter lowers again.
 */
#include "plot/datatipitem.h"

void DataTipItem::setName(const QString &name)
{
    m_name = name;
    m_nameSet = true;
}

void DataTipItem::setValue(double value)
{
    m_value = value;
    m_valueSet = true;
}

void DataTipItem::setColor(const QColor &color)
{
    m_color = color;
    m_colorSet = true;
}
