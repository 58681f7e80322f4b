#pragma once
// One announcement on the window message bus: "settings_changed",
// "main_window_closing", "note_updated", ... Stored as an object with
// exactly the keys "type", "data", "timestamp" and "from_window_id", in that
// order.
#include "utils/clock.h"
#include "utils/json.h"

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

struct WindowMessage {
    QString type;
    Json data = Json::object();
    qint64 timestamp = 0;  // ms since the epoch, from the sender's clock
    int fromWindowId = 0;  // 0 is the main window

    WindowMessage() = default;
    // Stamped with the clock's current time.
    WindowMessage(QString type, Json data, int fromWindowId, const Clock& clock = *Clock::system());

    Json toJson() const;
    // nullopt unless "type" is a string, "data" an object and "timestamp"
    // and "from_window_id" integers.
    static std::optional<WindowMessage> fromJson(const Json& value);

    // The data's text member, when it is one.
    std::optional<QString> text(const char* key) const;
};

Q_DECLARE_METATYPE(WindowMessage)

namespace window_messages {
inline const QString kSettingsChanged = QStringLiteral("settings_changed");
inline const QString kMainWindowClosing = QStringLiteral("main_window_closing");
inline const QString kLockAllNotes = QStringLiteral("lock_all_notes");
inline const QString kFocus = QStringLiteral("focus");
inline const QString kNoteUpdated = QStringLiteral("note_updated");
inline const QString kSignalSaving = QStringLiteral("signal_saving");
inline const QString kSignalSaved = QStringLiteral("signal_saved");
inline const QString kSignalError = QStringLiteral("signal_error");
inline const QString kOpenNote = QStringLiteral("open_note");
}  // namespace window_messages
