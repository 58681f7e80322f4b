#pragma once
// Which window shows which note: "window_registry.json" in the windows'
// shared folder, a compact object from note id to window id (0 is the main
// window). Every operation reads the file afresh; changes hold the file's
// lock across windows. Nothing here fails towards the caller: an unreadable
// registry counts as empty, a failed change is logged.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QMutex>
#include <QtCore/QThreadPool>

#include <functional>
#include <optional>
#include <utility>

class WindowRegistry {
public:
    static constexpr const char* kFileName = "window_registry.json";

    // The process's registry, in the application support folder.
    static WindowRegistry& instance();
    // A registry under another support folder (tests); empty means the
    // application's.
    explicit WindowRegistry(QString supportDir = {});
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    QCoro::Task<void> registerNote(QString noteId, int windowId);
    QCoro::Task<void> unregisterNote(QString noteId);
    QCoro::Task<std::optional<int>> findNoteWindow(QString noteId);
    // Note ids shown by the window, in file order.
    QCoro::Task<QStringList> getWindowNotes(int windowId);
    // Drops every entry whose window is neither 0 nor among `liveIds`.
    QCoro::Task<void> cleanupStaleEntries(QList<int> liveIds);
    QCoro::Task<void> cleanupWindow(int windowId);

    // The registry as stored: entries in file order; empty when the file is
    // unreadable, not an object, or holds a value that is no integer.
    QCoro::Task<QList<std::pair<QString, int>>> read();
    // The file, created with "{}" when missing (blocking).
    QString filePath();

    // Parsing and writing of the file's text.
    static QList<std::pair<QString, int>> parse(const QByteArray& text);
    static QByteArray serialize(const QList<std::pair<QString, int>>& entries);

private:
    using Entries = QList<std::pair<QString, int>>;
    QCoro::Task<void> change(std::function<void(Entries&)> edit);

    QString supportDir_;
    QMutex fileMutex_;
    QString file_;
    // One worker: this window's operations reach the file in call order.
    QThreadPool pool_;
};
