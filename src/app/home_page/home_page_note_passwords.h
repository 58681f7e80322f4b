#pragma once
// Notes with a password of their own: opening a masked note asks for it, a
// legacy note's body is read with the vault key or that password, work that
// needs the vault key asks for the vault password with its purpose, and
// re-locking forgets every note password, closes the protected notes and
// tells the other windows.
//
// The passwords live only in the file service's session cache; this part
// keeps no copy.
#include "app/home_page/home_page_note_passwords_peers.h"
#include "app/home_page/home_page_part.h"
#include "widgets/dialogs/master_password_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

class HomePageNotePasswords : public HomePagePart {
    Q_OBJECT
    Q_PROPERTY(bool currentNoteHasNp READ currentNoteHasNp NOTIFY changed)
    Q_PROPERTY(bool anyNotePasswordCached READ anyNotePasswordCached NOTIFY changed)

public:
    // The note password typed in the unlock-note dialog (checked by
    // `validate` while it stays open); none when cancelled.
    using AskNotePassword =
        std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> hint, MasterPasswordValidate validate)>;

    HomePageNotePasswords(HomePageContext& page, std::unique_ptr<HomePageNotePasswordsPeers> peers);
    void setAskNotePassword(AskNotePassword ask) { ask_ = std::move(ask); }

    // The body of a masked note: the empty text for a note with a primary
    // document (its pane reads the document itself), the legacy text
    // otherwise; none when the password was not given.
    QCoro::Task<std::optional<QString>> unlockMaskedNote(std::shared_ptr<NoteEntry> entry);
    QCoro::Task<std::optional<QString>> readPlainWithMkOrNp(QString noteId);
    // A protected note's password, for reading what it guards outside its
    // pane: the one given earlier this session unless `askAgain`, else asked
    // for and checked against the stored note (and then remembered like one
    // typed to open it); none when not given.
    QCoro::Task<std::optional<QString>> notePasswordFor(QString noteId, bool askAgain);
    // True once the vault key is held; otherwise asks for the vault password
    // "to " the purpose, and says so when it is refused.
    QCoro::Task<bool> ensureUnlockedOrSnack(QString purpose);
    // Forgets every note password and closes the protected notes.
    Q_INVOKABLE void lockAllNotes();

    bool currentNoteHasNp() const { return currentNoteHasNp_; }
    void setCurrentNoteHasNp(bool on);
    bool anyNotePasswordCached() const;
    // An unlock-note dialog waits for the user.
    bool askingForPassword() const { return asking_ > 0; }

    static QString incorrectNotePassword();
    static QString relockedMessage();

Q_SIGNALS:
    void changed();
    void askingChanged();

private:
    QCoro::Task<std::optional<QString>> askNotePassword(std::optional<QString> hint, MasterPasswordValidate validate);
    void showSnack(const QString& text);

    std::unique_ptr<HomePageNotePasswordsPeers> peers_;
    AskNotePassword ask_;
    bool currentNoteHasNp_ = false;
    int asking_ = 0;
};
