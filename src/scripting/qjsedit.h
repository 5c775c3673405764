#pragma once

// The plain-text editor of every piece of user JavaScript: trading scripts, studies, cell
// formulas and sheet scripts. Beside the toolkit's editor it has a line-number gutter, a
// highlight of the cursor's line, a fixed-pitch font, Tab as four blanks, Ctrl+/ to comment
// out, and JavaScript colouring. It knows nothing of script engines: owners read and set its
// text.

#include <QPlainTextEdit>
#include <QRect>

class QJSHighlighter;
class QPaintEvent;

class QJSEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit QJSEdit(QWidget *parent = nullptr);

    // Owners switch colouring on and off through it (and re-highlight afterwards).
    QJSHighlighter *highlighter() const { return m_highlighter; }
    // Character cells of one tab, and the blanks the Tab key inserts.
    int tabWidth() const { return m_tabWidth; }
    // 3 pixels plus one "9" advance per digit of the line count.
    int gutterWidth() const;
    QWidget *gutter() const { return m_gutter; }

    // The light standard palette of the Fusion style, for owners inside the program's dark
    // style: code reads better dark on light.
    void useFusionPalette();

    // The gutter's paint event, drawn here since the editor knows its blocks.
    void paintGutter(QPaintEvent *event);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void updateGutterWidth(int newBlockCount);
    void highlightCurrentLine();
    void updateGutter(QRect rect, int dy);

private:
    void insertCommentMarkers();

    int m_tabWidth = 4;
    QWidget *m_gutter = nullptr;
    QJSHighlighter *m_highlighter = nullptr;
};
