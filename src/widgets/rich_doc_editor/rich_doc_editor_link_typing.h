#pragma once
// Links in text while it is edited: a web link stays whole when a character
// is typed inside it, a wiki link that grew over typed text is cut back to its
// title, and the arrow and deletion keys treat link syntax as one unit.
#include "core/doc_editor/keyboard.h"
#include "utils/timer_source.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorContext;

class EditorLinkTyping {
public:
    explicit EditorLinkTyping(EditorContext& context);
    ~EditorLinkTyping();

    // The character typed between two halves of one web link joins it.
    bool applyStickyWebLinkAtCaretIfNeeded(const QString& nodeId);
    // 50 ms after typing, a wiki link grown past its title is cut back to it
    // after the frame, unless the text changed meanwhile.
    void scheduleWikiLinkRepairIfNeeded(const QString& nodeId);
    void repairWikiLinkAttributions(const docedit::NodePtr& node);
    docedit::ExecutionInstruction fixLinkNavigationAtomically(docedit::KeyContext& ctx, const docedit::KeyEventInfo& e);
    docedit::ExecutionInstruction fixLinkDeletionProtection(docedit::KeyContext& ctx, const docedit::KeyEventInfo& e);

    // Set from a repair's check until its frame ran.
    bool wikiRepairRunning_ = false;

private:
    EditorContext& context_;
    bool wikiRepairScheduled_ = false;
    std::optional<QString> wikiRepairNodeId_;
    std::unique_ptr<TimerSource::Handle> wikiRepairTimer_;
};
