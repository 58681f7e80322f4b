#pragma once
// The note header and footer that the editor puts first and last in every
// document it installs. They belong to the view, never to a draft: the
// editor pane makes them from the note's metadata on every build.
#include "core/blocks/header_style.h"
#include "core/doc_editor/nodes.h"
#include "models/note_kind.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace blocks {

inline const QString kVirtualHeaderId = QStringLiteral("__qv_virtual_header__");
inline const QString kVirtualFooterId = QStringLiteral("__qv_virtual_footer__");

inline bool isVirtualNodeId(const QString& id) { return id == kVirtualHeaderId || id == kVirtualFooterId; }

// What the header shows of a note.
struct NoteHeaderFields {
    QString noteId;
    NoteKind kind = NoteKind::note;
    QString title;
    QStringList tags;
    std::optional<qint64> createdMs;
    bool pinned = false;
    bool hasNp = false;
    bool hidden = false;
    int backlinkCount = 0;
    HeaderStyle headerStyle = HeaderStyle::defaultStyle;
    std::optional<QString> subtitle;
    std::optional<QString> authorLine;
    std::optional<QString> abstractText;
    std::optional<QString> coverImageId;
    std::optional<QString> titleAlign;  // "left", "center", "right"

    bool operator==(const NoteHeaderFields&) const = default;
};

class NoteHeaderNode : public docedit::BlockNode {
public:
    explicit NoteHeaderNode(NoteHeaderFields fields = {}, docedit::Metadata metadata = {})
        : BlockNode(kVirtualHeaderId, std::move(metadata)), fields_(std::move(fields)) {}
    QString kind() const override { return QStringLiteral("noteHeader"); }
    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override { return {}; }
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override {
        return std::make_shared<NoteHeaderNode>(fields_, std::move(metadata));
    }
    // Every shown field counts, the creation date included: a node that kept
    // the old date would leave the date tooltip and sheet showing it.
    bool hasEquivalentContent(const docedit::DocumentNode& other) const override;

    const NoteHeaderFields& fields() const { return fields_; }
    const QString& noteId() const { return fields_.noteId; }
    NoteKind noteKind() const { return fields_.kind; }
    const QString& title() const { return fields_.title; }
    QStringList tags() const { return fields_.tags; }
    std::optional<qint64> createdMs() const { return fields_.createdMs; }
    bool pinned() const { return fields_.pinned; }
    bool hasNp() const { return fields_.hasNp; }
    bool hidden() const { return fields_.hidden; }
    int backlinkCount() const { return fields_.backlinkCount; }
    HeaderStyle headerStyle() const { return fields_.headerStyle; }
    const std::optional<QString>& subtitle() const { return fields_.subtitle; }
    const std::optional<QString>& authorLine() const { return fields_.authorLine; }
    const std::optional<QString>& abstractText() const { return fields_.abstractText; }
    const std::optional<QString>& coverImageId() const { return fields_.coverImageId; }
    const std::optional<QString>& titleAlign() const { return fields_.titleAlign; }

private:
    NoteHeaderFields fields_;
};

// One linked note of the footer.
struct BacklinkEntry {
    QString noteId;
    QString title;  // the note's id when the note is not in the library
    std::optional<QString> blockId;
    bool exists = true;

    bool operator==(const BacklinkEntry&) const = default;
};

class NoteFooterNode : public docedit::BlockNode {
public:
    explicit NoteFooterNode(QString noteId = {}, QList<BacklinkEntry> incoming = {}, QList<BacklinkEntry> outgoing = {},
                            docedit::Metadata metadata = {})
        : BlockNode(kVirtualFooterId, std::move(metadata)),
          noteId_(std::move(noteId)),
          incoming_(std::move(incoming)),
          outgoing_(std::move(outgoing)) {}
    QString kind() const override { return QStringLiteral("noteFooter"); }
    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override { return {}; }
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override {
        return std::make_shared<NoteFooterNode>(noteId_, incoming_, outgoing_, std::move(metadata));
    }
    bool hasEquivalentContent(const docedit::DocumentNode& other) const override;

    const QString& noteId() const { return noteId_; }
    QList<BacklinkEntry> incomingLinks() const { return incoming_; }
    QList<BacklinkEntry> outgoingLinks() const { return outgoing_; }

private:
    QString noteId_;
    QList<BacklinkEntry> incoming_;
    QList<BacklinkEntry> outgoing_;
};

}  // namespace blocks
