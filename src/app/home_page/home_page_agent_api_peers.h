#pragma once
// What the Agent API asks of the other parts of the page: whether a note is
// being edited, an open editor's text as it stands, and a fresh scan of the
// library. The page answers (home_page_parts.cpp).
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

// How the server follows new settings: started or stopped to match the
// switches (each change); also moved to a new port or off the network when
// those changed while it ran (the settings center closing); or stopped and
// started again in any case (the settings' restart).
enum class AgentApiApply { match, follow, restart };

class HomePageAgentApiPeers {
public:
    virtual ~HomePageAgentApiPeers() = default;

    virtual bool isNoteEditing(const QString& noteId) const = 0;
    // The Markdown of the note's mounted editor; none when no pane shows it.
    virtual std::optional<QString> liveNoteContent(const QString& noteId) const = 0;
    // The library reads the vault's notes again (nothing without a library).
    virtual QCoro::Task<void> scanLibrary() = 0;
    // The layout's lists follow the notes (nothing without a layout).
    virtual void refreshLists() = 0;
    // The note written to Downloads in the named format; none on failure.
    virtual QCoro::Task<std::optional<QString>> headlessExport(QString noteId, QString format) = 0;
    // One outside file imported as a note, without a dialog.
    virtual QCoro::Task<int> importFile(QString path) = 0;
};
