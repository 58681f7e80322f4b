#pragma once
// What the pane puts into the note from outside the editor's own commands: a
// table of a size asked for, and files picked, pasted or dropped, imported
// into the note as pictures or attachments, in the rich editor or as
// Markdown in the source mode.
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class EditorPaneInserts : public EditorPanePart {
    Q_OBJECT

public:
    explicit EditorPaneInserts(EditorPaneContext& pane);

    // Files can be picked and imported (a file dialog and an importer exist).
    bool canInsertFiles() const;
    // Picked files imported into the note: pictures become image blocks,
    // other files attachment blocks. The image insert offers pictures only.
    Q_INVOKABLE void insertImage();
    Q_INVOKABLE void insertAttachment();
    QCoro::Task<void> handleImage(bool imagesOnly);
    // Asks rows and columns (askTableSize, else the app's dialog over the
    // pane) and inserts an empty table of that size at the caret.
    Q_INVOKABLE void insertTable();
    QCoro::Task<void> handleTable();
    static constexpr int kMaxTableRows = 200;
    static constexpr int kMaxTableColumns = 50;
    // A source-mode table: a line break, the header and separator rows, then
    // `rows` content rows, each line ended by a line break.
    static QString markdownTable(int rows, int columns);
    // Picture bytes the editor pasted, imported through a private temporary
    // file: "![image](<url>)", or nothing.
    QCoro::Task<std::optional<QString>> savePastedImageForWys(QByteArray bytes);
    // The file ending a picture's first bytes show; ".png" when unknown.
    static QString imageExtFromBytes(const QByteArray& bytes);
    // What a picked file is, by its extension in any case.
    enum class FileKind { image, video, audio, file };
    static FileKind fileKindOf(const QString& name);
    // The Markdown that source mode writes for an imported file.
    static QString markdownForFile(const QString& name, const QString& url);

    void buildingEditor(RichDocEditorParams& params) override;

private:
    // After an import gave a URL: legacy notes export their Markdown again;
    // `reason` names the import in the storage log.
    void afterImport(qint64 generation, const QString& path, const QString& reason);
    // A file the editor imports (a dropped or pasted file, a picture found in
    // pasted text), for the editor built at `generation` on `path`.
    QCoro::Task<std::optional<QString>> importForEditor(QString file, qint64 generation, QString path);
};
