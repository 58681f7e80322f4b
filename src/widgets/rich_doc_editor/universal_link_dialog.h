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
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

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
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY changed)
    Q_PROPERTY(QString target READ target NOTIFY changed)
    Q_PROPERTY(QString displayText READ displayText NOTIFY changed)
    Q_PROPERTY(bool urlMode READ urlMode NOTIFY changed)
    Q_PROPERTY(bool asBlock READ asBlock WRITE setAsBlock NOTIFY changed)
    Q_PROPERTY(QString refMode READ refMode WRITE setRefMode NOTIFY changed)
    Q_PROPERTY(QString refPreview READ refPreview WRITE setRefPreview NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QVariantList blockRows READ blockRows NOTIFY changed)
    Q_PROPERTY(int selectedBlockIndex READ selectedBlockIndex NOTIFY changed)
    Q_PROPERTY(double blockListBoxHeight READ blockListBoxHeight NOTIFY changed)
    Q_PROPERTY(bool canPickFile READ canPickFile CONSTANT)
    Q_PROPERTY(QString hintLine READ hintLine NOTIFY changed)
    Q_PROPERTY(QString noteLine READ noteLine NOTIFY changed)
    Q_PROPERTY(QString blockPickerHeading READ blockPickerHeading NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY changed)
    Q_PROPERTY(QString targetIcon READ targetIcon NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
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

    // Rows of the block list: icon, preview, id, selected.
    QVariantList blockRows() const;
    int selectedBlockIndex() const { return selectedBlock_.value_or(-1); }
    double blockListBoxHeight() const { return blockListHeight(int(blocks_.size())); }
    // The fixed labels in the interface language.
    QVariantMap texts() const;
    // For the view: a coroutine started and left to finish.
    Q_INVOKABLE void refreshBlocks();
    Q_INVOKABLE void chooseFile();
    QString hintLine() const;
    QString noteLine() const;
    QString blockPickerHeading() const;
    QString refreshLabel() const;
    QString targetLabel() const;
    // "folder_open", "public" or "search".
    QString targetIcon() const;

    // The user typed in the target field.
    Q_INVOKABLE void editTarget(const QString& text);
    // The deferred step after an edit: trimmed target and URL mode follow.
    Q_INVOKABLE void settleTarget();
    Q_INVOKABLE void chooseSuggestion(const QString& suggestion);
    Q_INVOKABLE void editDisplayText(const QString& text);
    void setAsBlock(bool on);
    void setRefMode(const QString& mode);
    void setRefPreview(const QString& preview);
    Q_INVOKABLE void clickBlock(int index);
    QCoro::Task<> loadBlocks();
    QCoro::Task<> pickFile();
    // The Insert button; false while the target is blank (the dialog stays).
    Q_INVOKABLE bool confirm();
    Q_INVOKABLE void cancel();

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
