#pragma once
// The note header and links footer the rich editor shows in the modern
// layout, and the header's fields (subtitle, author line, abstract, title
// alignment, header style, drop cap); the cover picture is its own part
// (editor_pane_cover.h). What the header's buttons do to the note's
// properties is handed in.
#include "core/blocks/header_style.h"
#include "core/blocks/virtual_nodes.h"
#include "models/note_kind.h"
#include "utils/boxed_optional.h"
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/rich_doc_editor/framework/components.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class NoteFooterComponentBuilder;
class NoteHeaderComponentBuilder;
class NoteMeta;
class QQuickItem;

class EditorPaneHeader : public EditorPanePart {
    Q_OBJECT

public:
    // The header's buttons, which change the note's properties.
    struct Actions {
        std::function<void(QQuickItem* anchor)> editTags;
        std::function<void()> togglePin;
        std::function<void()> toggleHidden;
        std::function<void()> pickDate;
        std::function<void()> showBacklinks;
        std::function<void(NoteKind)> changeKind;
    };

    EditorPaneHeader(EditorPaneContext& pane, Actions actions);
    ~EditorPaneHeader() override;

    // The two builders, header first; keeps the header's in headerBuilder().
    QList<docedit::BuilderPtr> buildVirtualBlockBuilders(double windowWidth);
    NoteHeaderComponentBuilder* headerBuilder() const { return headerBuilder_.get(); }
    std::shared_ptr<blocks::NoteHeaderNode> buildHeaderNode() const;
    std::shared_ptr<blocks::NoteFooterNode> buildFooterNode() const;
    QList<blocks::BacklinkEntry> incomingBacklinks() const;
    QList<blocks::BacklinkEntry> outgoingBacklinks() const;
    // A footer link: the listed note of that id, or nothing when none is listed.
    void openLinkedNote(const QString& noteId);
    // The header's and footer's look (paper, ink, font, size, margin) from
    // the settings in effect: a restyle hands it on as it does the body's.
    void applyVirtualBlockLook();
    // The editor shows a new header node (modern layout only).
    void refreshVirtualHeader();
    // The link index took a note in: the header's badge and the footer's lists follow it.
    void linkIndexChanged();

    // ---- Header fields -------------------------------------------------------
    void handleSubtitleChanged(const std::optional<QString>& text);
    void handleAuthorLineChanged(const std::optional<QString>& text);
    void handleAbstractTextChanged(const std::optional<QString>& text);
    void handleTitleAlignChanged(const QString& align);
    void handleHeaderStyleChanged(HeaderStyle style);
    // Reloads the editor from its latest draft so the first paragraph is
    // laid out again; nothing typed is lost.
    void handleDropCapChanged(bool enabled);

    void buildingEditor(RichDocEditorParams& params) override;
    void editorBuilt() override;

private:
    // The header's margin follows the window's width.
    void followWindowWidth(qreal width);
    void setOptionalText(BoxedOptional<QString> NoteMeta::*field, const std::optional<QString>& text);

    Actions actions_;
    std::shared_ptr<NoteHeaderComponentBuilder> headerBuilder_;
    std::shared_ptr<NoteFooterComponentBuilder> footerBuilder_;
};
