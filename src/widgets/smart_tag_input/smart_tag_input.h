#pragma once
// The state of the tag name field that proposes existing tags while the
// user types: the text, the proposals under the field (recomputed 150 ms
// after the last change), the highlighted one and the keys. It reports a
// chosen tag's id or the typed text and decides nothing about creating.
#include "utils/timer_source.h"
#include "widgets/smart_tag_input/tag_match.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqml.h>

#include <memory>

class TagServiceV2;

class SmartTagInput : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SmartTagInputState)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString hintText READ hintText WRITE setHintText NOTIFY hintTextChanged)
    Q_PROPERTY(QStringList excludeTagIds READ excludeTagIds WRITE setExcludeTagIds NOTIFY excludeTagIdsChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY matchesChanged)
    Q_PROPERTY(QVariantList matches READ matchRows NOTIFY matchesChanged)
    Q_PROPERTY(int highlight READ highlight NOTIFY matchesChanged)
    Q_PROPERTY(bool listShown READ listShown NOTIFY matchesChanged)
public:
    static constexpr int kDebounceMs = 150;

    explicit SmartTagInput(QObject* parent = nullptr);
    ~SmartTagInput() override;

    // Tests drive the debounce and read another store.
    void setTimerSource(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    void setStore(TagServiceV2* store) { store_ = store; }

    QString text() const { return text_; }
    // A change of the text (typed or set) restarts the debounce.
    void setText(const QString& text);
    QString hintText() const { return hintText_; }
    void setHintText(const QString& hint);
    QStringList excludeTagIds() const { return exclude_; }
    void setExcludeTagIds(const QStringList& ids);
    bool dark() const { return dark_; }
    void setDark(bool dark);

    const QList<TagMatch>& matches() const { return matches_; }
    QVariantList matchRows() const;
    int highlight() const { return highlight_; }
    bool listShown() const { return listShown_; }

    // A move of the caret or the selection counts as a change too.
    Q_INVOKABLE void selectionMoved();
    Q_INVOKABLE void arrowDown();
    Q_INVOKABLE void arrowUp();
    // Enter or the field's submit.
    Q_INVOKABLE void submit();
    // Hides the list; the proposals and the highlight stay for a following Enter.
    Q_INVOKABLE void escape();
    Q_INVOKABLE void focusLost();
    Q_INVOKABLE void choose(int index);

Q_SIGNALS:
    void textChanged();
    void hintTextChanged();
    void excludeTagIdsChanged();
    void matchesChanged();
    void tagSelected(const QString& tagId);
    void createNew(const QString& text);

private:
    void restartDebounce();
    void updateMatches();
    TagServiceV2& store() const;

    std::shared_ptr<TimerSource> timers_;
    std::unique_ptr<TimerSource::Handle> pending_;
    TagServiceV2* store_ = nullptr;
    QString text_;
    QString hintText_;
    QStringList exclude_;
    bool dark_ = false;
    QList<TagMatch> matches_;
    int highlight_ = -1;
    bool listShown_ = false;
};
