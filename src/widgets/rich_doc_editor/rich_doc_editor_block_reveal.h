#pragma once
// "Scroll to block", "to task" and "to heading": the finders of the target
// block, and the reveal that puts the caret at its start after the frame and
// scrolls it 60 below the top.
#include <QtCore/QString>

#include <optional>

class EditorContext;

// What the reveal needs of the editor beyond its context.
class EditorBlockRevealHost {
public:
    virtual ~EditorBlockRevealHost() = default;
    // Asks the view for the keyboard when the editor has not got it.
    virtual void focusEditor() = 0;
};

class EditorBlockReveal {
public:
    EditorBlockReveal(EditorContext& context, EditorBlockRevealHost& host);

    // The target block of each finder; none when nothing matches.
    std::optional<QString> findBlockForScrollId(const QString& id) const;
    std::optional<QString> findBlockForTaskText(const QString& text) const;
    std::optional<QString> findHeadingByIndex(int index) const;
    void revealBlock(const QString& nodeId);

    void scrollToBlockById(const QString& id);
    void scrollToTaskByText(const QString& text);
    void scrollToHeaderByIndex(int index);

private:
    EditorContext& context_;
    EditorBlockRevealHost& host_;
};
