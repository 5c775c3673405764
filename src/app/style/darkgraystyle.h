#pragma once

// The application's dark grey look: a proxy of a base style (Fusion at start-up) whose
// palette is built once and handed to every widget.

#include <QPalette>
#include <QProxyStyle>
#include <QString>

class DarkGrayStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit DarkGrayStyle(const QString &baseStyleName = QStringLiteral("Fusion"));
    ~DarkGrayStyle() override;

    void polish(QPalette &palette) override;
    QPalette standardPalette() const override;

    using QProxyStyle::polish;

private:
    QPalette m_palette;
};
