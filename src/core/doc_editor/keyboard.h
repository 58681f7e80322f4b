#pragma once
// Keyboard handling. A key event runs through an ordered chain of keyboard
// actions; each answers Handled (stop, key used), NotHandled (ask the next)
// or Blocked (stop, key not used: it goes on to text input and shortcuts).
// What no action used reaches the text-input stage, the framework's stand-in
// for a platform text field: typing, line breaks, deletion, caret movement.
#include "core/doc_editor/ime.h"

#include <QtCore/QtGlobal>

namespace docedit {

// The key in a form that needs no GUI types, so actions are testable headless.
struct KeyEventInfo {
    enum class Type { Down, Repeat, Up };
    Type type = Type::Down;
    int key = 0;  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool keypad = false;

    static KeyEventInfo down(int key, Qt::KeyboardModifiers mods = {}, QString text = {}) {
        return {Type::Down, key, mods, std::move(text), false};
    }
    bool isDownOrRepeat() const { return type != Type::Up; }
    bool isEnter() const { return key == Qt::Key_Return || key == Qt::Key_Enter; }
    // Exactly these modifiers (keypad flag ignored).
    bool onlyModifiers(Qt::KeyboardModifiers mods) const {
        return (modifiers & ~Qt::KeypadModifier) == mods;
    }
};

enum class ExecutionInstruction { Handled, NotHandled, Blocked };

// Geometry questions the keyboard asks of a view; headless code may pass none.
class DocumentLayoutQuery {
public:
    virtual ~DocumentLayoutQuery() = default;
    virtual std::optional<DocumentPosition> positionAbove(const DocumentPosition& p) const = 0;
    virtual std::optional<DocumentPosition> positionBelow(const DocumentPosition& p) const = 0;
    virtual std::optional<DocumentPosition> lineStart(const DocumentPosition& p) const = 0;
    virtual std::optional<DocumentPosition> lineEnd(const DocumentPosition& p) const = 0;
};

struct KeyContext {
    Editor& editor;
    ImeInputClient& ime;
    const DocumentLayoutQuery* layout = nullptr;
    Document& document() const { return editor.document(); }
    DocumentComposer& composer() const { return editor.composer(); }
};

using KeyboardAction = std::function<ExecutionInstruction(KeyContext&, const KeyEventInfo&)>;

class KeyboardActionChain {
public:
    struct Entry {
        QString name;
        KeyboardAction action;
    };

    void append(QString name, KeyboardAction a) { entries_.append({std::move(name), std::move(a)}); }
    void prepend(QString name, KeyboardAction a) { entries_.prepend({std::move(name), std::move(a)}); }
    // Inserts before the named entry, or at the end when there is none.
    void insertBefore(const QString& existing, QString name, KeyboardAction a);
    const QList<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

    struct Result {
        ExecutionInstruction instruction = ExecutionInstruction::NotHandled;
        QString actionName;  // who stopped the chain
    };
    Result run(KeyContext& ctx, const KeyEventInfo& event) const;

private:
    QList<Entry> entries_;
};

// Blocks key-down and key-repeat events of exactly these combinations so the
// framework's defaults after it never act on them.
struct KeyCombination {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool keypad = false;
};
KeyboardAction blockKeyCombinations(QList<KeyCombination> combinations);

// The framework's defaults, meant to follow the app's own actions: select
// all and the bold, italics and underline toggles.
void appendDefaultKeyboardActions(KeyboardActionChain& chain);

// The text-input stage; true when it used the key.
bool applyTextInputKey(KeyContext& ctx, const KeyEventInfo& event);

// Editing operations of the text-input stage, usable by app actions too.
namespace edit {
void moveCaretHorizontally(KeyContext& ctx, bool forward, bool extend, bool byWord);
void moveCaretVertically(KeyContext& ctx, bool up, bool extend);
void moveCaretToLineEdge(KeyContext& ctx, bool toEnd, bool extend);
void moveCaretToDocumentEdge(KeyContext& ctx, bool toEnd, bool extend);
void deleteBackward(KeyContext& ctx, bool byWord);
void deleteForward(KeyContext& ctx, bool byWord);
void insertNewline(KeyContext& ctx);
void selectAll(KeyContext& ctx);
void deleteSelection(KeyContext& ctx);
}  // namespace edit

// Keeps the composer's typing styles equal to the attributions of the
// character before a collapsed caret whenever the user moves the caret.
// `keep` filters what carries over (links usually do not).
QMetaObject::Connection installTypingStylesFollowCaret(Editor& editor,
                                                       std::function<bool(const Attribution&)> keep = {});

}  // namespace docedit
