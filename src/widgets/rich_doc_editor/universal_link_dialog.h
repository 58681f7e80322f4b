#pragma once
// The one dialog that makes or changes a link: a web address, a local file,
// a note, a heading or block of a note, or a block reference standing as its
// own block. Its rules live here; the view only draws them. Enter never
// confirms: only the Insert button does.
#include "core/links/wiki_completion.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

struct UniversalLinkResult {
    QString type;  // "md" or "wiki"
    QString target;
    QString text;
    bool asBlock = false;
    QString refMode = QStringLiteral("reference");
    QString refPreview = QStringLiteral("snippet");
    QString blockId;
};

class UniversalLinkDialogState : public QObject {
    Q_OBJECT
public:
    struct Sources {
        std::function<QStringList(const QString& query)> queryWikiLinks;
        std::function<QCoro::Task<QList<links::NoteBlockInfo>>(QString title)> fetchNoteBlocks;
    };
    UniversalLinkDialogState(QString displayText, QString target, std::optional<QString> title, Sources sources,
                             QObject* parent = nullptr);

    // A web address or file: "http…", "www.…", "…://…", "mailto:…", "file:…".
    static bool isUrlTarget(const QString& target);
    // What a selected text pre-fills: display text and target.
    static std::pair<QString, QString> prefillFromSelection(const QString& selected);
    // The block list box: rows × 36 + 8, kept within 40 .. 150.
    static double blockListHeight(int blocks);

    QString title() const { return title_; }
    QString fieldText() const { return fieldText_; }
    QString target() const { return target_; }
    QString displayText() const { return displayText_; }
    bool urlMode() const { return urlMode_; }
    bool asBlock() const { return asBlock_; }
    QString refMode() const { return refMode_; }
    QString refPreview() const { return refPreview_; }
    QString blockId() const { return blockId_; }
    const QList<links::NoteBlockInfo>& blocks() const { return blocks_; }
    std::optional<int> selectedBlock() const { return selectedBlock_; }
    bool loading() const { return loading_; }
    QString loadedTitle() const { return loadedTitle_; }
    QStringList suggestions() const { return suggestions_; }
    bool canPickFile() const;

    QString hintLine() const;
    QString noteLine() const;
    QString blockPickerHeading() const;
    QString refreshLabel() const;
    QString targetLabel() const;
    // "folder_open", "public" or "search".
    QString targetIcon() const;

    // The user typed in the target field.
    void editTarget(const QString& text);
    // The deferred step after an edit: trimmed target and URL mode follow.
    void settleTarget();
    void chooseSuggestion(const QString& suggestion);
    void editDisplayText(const QString& text);
    void setAsBlock(bool on);
    void setRefMode(const QString& mode);
    void setRefPreview(const QString& preview);
    void clickBlock(int index);
    QCoro::Task<> loadBlocks();
    QCoro::Task<> pickFile();
    // The Insert button; false while the target is blank (the dialog stays).
    bool confirm();
    void cancel();

    bool closed() const { return closed_; }
    const std::optional<UniversalLinkResult>& result() const { return result_; }

Q_SIGNALS:
    void changed();
    // Closed with a result or without (cancelled).
    void finished();

private:
    Sources sources_;
    QString title_;
    QString fieldText_;
    QString target_;
    QString displayText_;
    bool urlMode_ = false;
    bool asBlock_ = false;
    QString refMode_ = QStringLiteral("reference");
    QString refPreview_ = QStringLiteral("snippet");
    QString blockId_;
    QList<links::NoteBlockInfo> blocks_;
    std::optional<int> selectedBlock_;
    bool loading_ = false;
    QString loadedTitle_;
    QStringList suggestions_;
    bool closed_ = false;
    std::optional<UniversalLinkResult> result_;
};
