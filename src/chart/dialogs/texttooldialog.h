#pragma once

// The text tool's dialogs: TextToolDialog asks for the text, font and two switches of a new
// text drawing and has its chart window create it; TextToolEditDialog applies the same
// controls to a text marker or floating text that already exists.

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFontComboBox;
class QPlainTextEdit;
class QwtPlotItem;

class TextToolDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TextToolDialog(QWidget *parent = nullptr);

    // The drawing request map ("pen", "brush", "drawingOptions", ...) that accept() completes.
    void setOptions(const QVariantMap &options) { m_options = options; }
    QVariantMap options() const { return m_options; }

    QPlainTextEdit *textEditor() const { return m_text; }
    QFontComboBox *familyBox() const { return m_family; }
    QComboBox *styleBox() const { return m_style; }
    QDoubleSpinBox *sizeBox() const { return m_size; }
    QCheckBox *floatTextBox() const { return m_floatText; }
    QCheckBox *noBackgroundBox() const { return m_noBackground; }

public slots:
    void setText(QString text);
    void accept() override;

private slots:
    void updateEditorFont();

protected:
    // Shows a font in the three font controls.
    void loadFont(const QFont &font);

private:
    QPlainTextEdit *m_text;
    QFontComboBox *m_family;
    QComboBox *m_style;
    QDoubleSpinBox *m_size;
    QDialogButtonBox *m_buttons;
    QCheckBox *m_floatText;
    QCheckBox *m_noBackground;
    QVariantMap m_options;
};

class TextToolEditDialog : public TextToolDialog
{
    Q_OBJECT

public:
    explicit TextToolEditDialog(QWidget *parent = nullptr);

    void setPlotItem(QwtPlotItem *item);
    QwtPlotItem *plotItem() const { return m_item; }

public slots:
    void accept() override;

private slots:
    void onItemAttached(QwtPlotItem *plotItem, bool on);

private:
    QwtPlotItem *m_item = nullptr;
};
