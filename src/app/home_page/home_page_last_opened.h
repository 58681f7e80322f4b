#pragma once
// The vault's last opened note: its id in "last_opened_note.txt" in the
// vault folder, which a start reopens when no tabs were kept.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class HomePageContext;

class HomePageLastOpened {
public:
    explicit HomePageLastOpened(HomePageContext& page) : page_(page) {}

    // Written whole or not at all; an empty id removes the file.
    QCoro::Task<void> saveLastOpenedNote(QString noteId);
    QCoro::Task<void> loadLastOpenedNote();
    std::optional<QString> lastOpenedNoteFile() const;
    std::optional<QString> lastOpenedNoteId() const { return lastOpenedNoteId_; }

private:
    HomePageContext& page_;
    std::optional<QString> lastOpenedNoteId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
