#pragma once

// Title bars and frames of the sub-windows: a flat bar with the close and maximise buttons
// at its left end and a bold title after them, over any base style.

#include <QIcon>
#include <QProxyStyle>

class MdiStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes ownership of baseStyle, as every proxy style does.
    explicit MdiStyle(QStyle *baseStyle);
    ~MdiStyle() override;

    static constexpr int IconSize = 13;
    static constexpr int ButtonMargin = 5;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap pixmap, const QStyleOption *option,
                           const QWidget *widget = nullptr) const override;

private:
    QIcon m_closeIcon;
    QIcon m_maximizeIcon;
};
