#pragma once
// The composer holds what the user is doing in a document: the selection
// (with the reason of its last change), the input method's composing region
// and the typing styles applied to the next typed text.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/attribution.h"

#include <QtCore/QObject>

#include <optional>

namespace docedit {

namespace reason {
// The user (or code acting for the user) placed the caret.
inline const QString kUserInteraction = QStringLiteral("userInteraction");
// The caret moved because the content under it changed.
inline const QString kContentChange = QStringLiteral("contentChange");
}  // namespace reason

class DocumentComposer : public QObject {
    Q_OBJECT
public:
    explicit DocumentComposer(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<DocumentSelection>& selection() const { return selection_; }
    const QString& lastChangeReason() const { return reason_; }
    // Assigning an equal selection notifies nobody.
    void setSelection(const std::optional<DocumentSelection>& selection,
                      const QString& changeReason = reason::kUserInteraction);
    void clearSelection(const QString& changeReason = reason::kUserInteraction) {
        setSelection(std::nullopt, changeReason);
    }

    const std::optional<DocumentRange>& composingRegion() const { return composing_; }
    void setComposingRegion(const std::optional<DocumentRange>& region);

    const AttributionList& typingStyles() const { return typingStyles_; }
    void setTypingStyles(const AttributionList& styles);
    void addTypingStyle(const AttributionPtr& a);
    void removeTypingStyle(const AttributionPtr& a);
    void clearTypingStyles() { setTypingStyles({}); }

    // While paused, changes are held and reported once on resume (the editor
    // pauses for each batch). Pauses nest.
    void pauseNotifications();
    void resumeNotifications();
    bool notificationsPaused() const { return pauseDepth_ > 0; }

Q_SIGNALS:
    void selectionChanged(const QString& changeReason);
    void composingRegionChanged();
    void typingStylesChanged();

private:
    std::optional<DocumentSelection> selection_;
    QString reason_ = reason::kUserInteraction;
    std::optional<DocumentRange> composing_;
    AttributionList typingStyles_;
    int pauseDepth_ = 0;
    bool selectionPending_ = false;
    bool composingPending_ = false;
    bool stylesPending_ = false;
};

}  // namespace docedit
