#pragma once
// The multi-selection of the library's note list: a mode flag and the set
// of selected note paths, plus what the rows' gestures need around it (the
// anchor of Shift ranges and the drag selection over rows). Paths are the
// rows' identity; the set empties and the mode ends together.
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class NoteEntry;

class NoteMultiSelect {
public:
    using NoteList = QList<std::shared_ptr<NoteEntry>>;

    bool active() const { return active_; }
    const QSet<QString>& paths() const { return paths_; }
    int count() const { return int(paths_.size()); }
    bool isNoteSelected(const QString& file) const { return paths_.contains(file); }
    // The selected entries of `notes`, in their order.
    NoteList getSelectedNotes(const NoteList& notes) const;

    void enterMultiSelectMode(const QString& file);
    void exitMultiSelectMode();
    void toggleNoteSelection(const QString& file);
    void addNoteToSelection(const QString& file);
    void removeNoteFromSelection(const QString& file);
    void addPaths(const QStringList& files);
    void selectAllNotes(const NoteList& notes);
    void invertSelection(const NoteList& notes);
    void selectNotesByTag(const QString& tag, const NoteList& notes);

    // ---- Row gestures ----------------------------------------------------------
    std::optional<QString> anchor() const { return anchor_; }
    void setAnchor(std::optional<QString> file) { anchor_ = std::move(file); }

    // What a plain, Ctrl or Shift tap asks of the page.
    enum class TapResult { open, changed, range };
    TapResult tap(const QString& file, bool shift, bool control);
    // A held press: true when it entered the mode; false means the menu opens.
    bool longPress(const QString& file, double windowWidth);

    // Drag selection: press on a row, crossing rows, release. Each returns
    // whether the selection changed.
    void pointerDown(const QString& file);
    bool pointerEntered(const QString& file);
    bool pointerUp();
    bool dragSelecting() const { return dragSelecting_; }

private:
    bool active_ = false;
    QSet<QString> paths_;
    std::optional<QString> anchor_;
    bool dragSelecting_ = false;
    std::optional<QString> dragStart_;
    bool dragRemoving_ = false;
};
