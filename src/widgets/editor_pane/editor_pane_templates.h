#pragma once
// Templates applied to the open note, from the toolbox's Insert template tab
// or the template picker over the pane: a snippet goes in at the caret, a
// full template replaces a nearly empty note or joins the note's text, and
// its tags and header fields are added to what the note has. A template's
// note kind is handed to the pane's own kind change.
#include "models/note_kind.h"
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/toolbox/templates_tab.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class EditorPaneTemplates : public EditorPanePart {
    Q_OBJECT
    // Made on first use.
    Q_PROPERTY(TemplatesTabState* templatesTab READ templatesTab CONSTANT)

public:
    EditorPaneTemplates(EditorPaneContext& pane, std::function<void(NoteKind)> changeKind);

    TemplatesTabState* templatesTab();
    // Never asks; the header fields are filled only where the note has none.
    QCoro::Task<void> insertTemplateContent(QString content, QStringList tags, TemplateType type);
    // Header fields of a template ("header_style", "subtitle", "author_line",
    // "abstract_text") the note does not have yet.
    void applyTemplateHeaderStyle(const QHash<QString, QString>& fields);
    // The template picker over the pane; a full template asks before it
    // replaces a note with content.
    void openTemplatePicker();

private:
    std::function<void(NoteKind)> changeKind_;
    QPointer<TemplatesTabState> templatesTab_;
};
