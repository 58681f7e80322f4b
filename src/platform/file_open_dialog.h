#pragma once
// The system's file-open dialog for one file, of any type or of the kinds a
// caller takes: a chosen path or nothing. The GUI installs the real one;
// tests script a memory one. Until one is installed, callers do not offer
// the choice at all.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>
#include <memory>
#include <optional>

// The kinds of file a caller takes, shown as one named entry of the dialog's
// type list; no extensions means any file.
struct FileKinds {
    QString name;            // in the interface language
    QStringList extensions;  // without the dot, lower case
    bool any() const { return extensions.isEmpty(); }
    bool operator==(const FileKinds&) const = default;
};

// Pictures, as the image pickers take them.
FileKinds imageFileKinds();

class FileOpenDialog {
public:
    virtual ~FileOpenDialog() = default;
    virtual QCoro::Task<std::optional<QString>> pickFile(FileKinds kinds = {}) = 0;
    // Where to save a file: a dialog with this title, the name suggested,
    // offering only files of `kinds` when it names extensions.
    virtual QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QString suggestedName,
                                                             FileKinds kinds = {}) = 0;
    // Files to open, several where the dialog allows, pictures only when
    // asked; empty when dismissed. A dialog without it picks one file.
    virtual QCoro::Task<QStringList> pickFiles(bool imagesOnly);
    // Several files of `kinds`; empty when dismissed. A dialog without it
    // picks one file of those kinds.
    virtual QCoro::Task<QStringList> pickFilesOfKinds(FileKinds kinds);

    static FileOpenDialog& instance();
    static bool hasInstance();
    static void setInstance(std::unique_ptr<FileOpenDialog> dialog);
};

// Answers from a script, in order; nothing once the script runs out.
class MemoryFileOpenDialog : public FileOpenDialog {
public:
    // Records the kinds asked for; answers whatever the script says.
    QCoro::Task<std::optional<QString>> pickFile(FileKinds kinds = {}) override;
    QList<FileKinds> kindsAsked() const { return kindsAsked_; }
    // Answers from the same script; records the suggested names.
    QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QString suggestedName,
                                                     FileKinds kinds = {}) override;
    QStringList suggestedNames() const { return suggested_; }
    QList<FileKinds> saveKindsAsked() const { return saveKinds_; }
    // One scripted answer per call; records whether pictures only were asked.
    QCoro::Task<QStringList> pickFiles(bool imagesOnly) override;
    QList<bool> imagesOnlyAsked() const { return imagesOnlyAsked_; }
    // From the same lists as pickFiles; records the kinds.
    QCoro::Task<QStringList> pickFilesOfKinds(FileKinds kinds) override;
    void answer(std::optional<QString> path) { answers_.push_back(std::move(path)); }
    // The next call of pickFiles gives all these at once.
    void answerFiles(QStringList paths) { fileLists_.push_back(std::move(paths)); }
    // Makes the next call throw, as a broken portal would.
    void failNext() { failNext_ = true; }
    int calls() const { return calls_; }

private:
    std::deque<std::optional<QString>> answers_;
    std::deque<QStringList> fileLists_;
    bool failNext_ = false;
    int calls_ = 0;
    QStringList suggested_;
    QList<bool> imagesOnlyAsked_;
    QList<FileKinds> kindsAsked_;
    QList<FileKinds> saveKinds_;
};
