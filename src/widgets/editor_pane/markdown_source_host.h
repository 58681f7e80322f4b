#pragma once
// What the editor pane gives its Markdown source half: the callbacks that
// reach the pane, and the look (font, lines, paper) the field is drawn with.
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>

struct MarkdownSourceHost {
    // The note's body takes the text (the pane stores it).
    std::function<void(const QString& text)> setBody;
    // The content changed: the host saves.
    std::function<void()> onChanged;
    // The title from a leading "# " line.
    std::function<void(const QString& text)> syncTitle;
    // Ctrl+S with the source text.
    std::function<void(const QString& text)> onSave;
    std::function<void()> increaseFont;
    std::function<void()> decreaseFont;
    std::function<bool()> isMasked;
    // A passing status message ("Format copied").
    std::function<void(const QString& message)> postStatus;
    // The rich editor's painter (the pane's toolbar press in rich mode).
    std::function<bool(bool locked)> toggleRichPainter;
    std::function<bool()> richPainterLocked;
    std::function<bool()> isRich;
    // The pane's link dialog (the menu's and the selection toolbar's Link).
    std::function<void()> insertLink;
    // The field scrolled: its offset and how far it can scroll.
    std::function<void(double offset, double maxExtent)> onScroll;
};

struct MarkdownSourceLook {
    QString fontFamily;  // empty: the platform's default
    double fontSize = 16;
    double lineHeight = 1.5;
    bool ligatures = true;
    QColor fontColor = Qt::black;
    bool lined = false;
    QString lineColorHex;
    QString lineStyle;
    QString paperStyle;
    QString paperColorHex;
    bool operator==(const MarkdownSourceLook&) const = default;
};
