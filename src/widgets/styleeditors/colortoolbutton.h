#pragma once

// A colour swatch that opens a colour chooser. The chooser is not modal and is kept while
// open, so a second click brings the same one to the front instead of stacking another.

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QToolButton>



class ColorToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ColorToolButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // The chooser made by the next showColorDialog() offers the alpha channel when true.
    bool showAlphaChannel() const { return m_showAlphaChannel; }
    void setShowAlphaChannel(bool show) { m_showAlphaChannel = show; }
    // The chooser while it is open, else null.
    QColorDialog *dialog() const { return m_dialog; }

signals:
    void colorChanged(QColor arg);

public slots:
    void showColorDialog();
    void setColor(QColor arg);

private slots:
    void deleteDialogOnClose();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QPointer<QColorDialog> m_dialog;
    bool m_showAlphaChannel = true;
};
