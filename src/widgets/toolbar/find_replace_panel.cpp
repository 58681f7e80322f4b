#include "widgets/toolbar/find_replace_panel.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

FindReplacePanelModel::FindReplacePanelModel(RichDocEditorState* state, QObject* parent)
    : QObject(parent), state_(state) {
    connect(&state->find(), &EditorFind::findStateChanged, this, &FindReplacePanelModel::changed);
    connect(&state->find(), &EditorFind::findFieldFocusRequested, this, &FindReplacePanelModel::focusFindField);
}

QColor FindReplacePanelModel::panelColor() const {
    const QString paper = state_ ? state_->params().paperColorHex : QString();
    const QColor c = paper.isEmpty() ? QColor() : QVcolorFromHex(paper);
    return c.isValid() ? c : QColor(Qt::white);
}

QColor FindReplacePanelModel::inkColor() const {
    return state_ ? inkColorFor(state_->params().paperColorHex, QString()) : QColor(Qt::black);
}

QString FindReplacePanelModel::findText() const { return state_ ? state_->find().findText() : QString(); }
QString FindReplacePanelModel::replaceText() const { return state_ ? state_->find().replaceText() : QString(); }
bool FindReplacePanelModel::replaceMode() const { return state_ && state_->find().replaceMode(); }
int FindReplacePanelModel::matchCount() const { return state_ ? int(state_->find().matches().size()) : 0; }
int FindReplacePanelModel::currentIndex() const { return state_ ? state_->find().currentIndex() : -1; }
bool FindReplacePanelModel::caseSensitive() const { return state_ && state_->find().option(EditorFind::FindOption::caseSensitive); }
bool FindReplacePanelModel::wholeWord() const { return state_ && state_->find().option(EditorFind::FindOption::wholeWord); }
bool FindReplacePanelModel::useRegex() const { return state_ && state_->find().option(EditorFind::FindOption::useRegex); }
QString FindReplacePanelModel::errorText() const {
    return state_ && state_->find().error() ? *state_->find().error() : QString();
}

QString FindReplacePanelModel::counterFor(int matchCount, int currentIndex) {
    if (matchCount < 1 || currentIndex < 0) return QStringLiteral("0/0");
    return QStringLiteral("%1/%2").arg(currentIndex + 1).arg(matchCount);
}

QString FindReplacePanelModel::shortcut(const QString& label, const QString& keys) {
    return label + QStringLiteral(" (") + keys + u')';
}

QVariantMap FindReplacePanelModel::texts() const {
    auto tr = [](const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    const bool replacing = replaceMode();
    QVariantMap t;
    t[QStringLiteral("findHint")] = tr("Find", "查找");
    t[QStringLiteral("replaceHint")] = tr("Replace", "替换");
    t[QStringLiteral("modeTip")] = replacing ? shortcut(tr("Find", "查找"), QStringLiteral("⌘F"))
                                             : shortcut(tr("Replace", "替换"), QStringLiteral("⌘H"));
    t[QStringLiteral("prevTip")] = shortcut(tr("Previous", "上一步"), QStringLiteral("⇧F3"));
    t[QStringLiteral("nextTip")] = shortcut(tr("Next", "下一步"), QStringLiteral("F3"));
    t[QStringLiteral("closeTip")] = shortcut(tr("Close", "关闭"), QStringLiteral("Esc"));
    t[QStringLiteral("caseTip")] = tr("Case Sensitive", "区分大小写");
    t[QStringLiteral("wholeWord")] = tr("Whole Word", "全词匹配");
    t[QStringLiteral("regexTip")] = tr("Regex (Regular Expression)", "正则表达式");
    t[QStringLiteral("replaceTip")] = tr("Replace", "替换");
    t[QStringLiteral("replaceAllTip")] = tr("Replace All", "替换全部");
    return t;
}

void FindReplacePanelModel::close() {
    closeByUser();
}

// Closed by the user: the keyboard goes back to the note, as it was before
// the panel took it (the panel's field goes with the panel).
void FindReplacePanelModel::closeByUser() {
    if (!state_) return;
    const bool visible = state_->find().panelVisible();
    state_->find().dismissFindPanel(false);
    if (visible) Q_EMIT state_->focusRequested();
}
void FindReplacePanelModel::toggleReplace() {
    if (state_) state_->find().toggleFindReplaceMode();
}
void FindReplacePanelModel::queryChanged(const QString& text) {
    if (state_ && text != state_->find().findText()) state_->find().setFindQuery(text);
}
void FindReplacePanelModel::replaceTextChanged(const QString& text) {
    if (state_ && text != state_->find().replaceText()) state_->find().setReplaceText(text);
}
void FindReplacePanelModel::submitFind() { next(); }
void FindReplacePanelModel::prev() {
    if (state_) state_->find().navigateMatch(-1);
}
void FindReplacePanelModel::next() {
    if (state_) state_->find().navigateMatch(1);
}
void FindReplacePanelModel::toggleCase() {
    if (state_) state_->find().toggleFindOption(EditorFind::FindOption::caseSensitive);
}
void FindReplacePanelModel::toggleWholeWord() {
    if (state_) state_->find().toggleFindOption(EditorFind::FindOption::wholeWord);
}
void FindReplacePanelModel::toggleRegex() {
    if (state_) state_->find().toggleFindOption(EditorFind::FindOption::useRegex);
}
void FindReplacePanelModel::replace() {
    if (state_) state_->find().replaceFromPanel();
}
void FindReplacePanelModel::replaceAll() {
    if (state_) state_->find().replaceAllFromPanel();
}
void FindReplacePanelModel::drag(qreal dx, qreal dy) {
    if (state_) state_->find().dragFindPanel(QPointF(dx, dy));
}

bool FindReplacePanelModel::panelKey(int key, int modifiers) {
    if (!state_) return false;
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    const bool visible = state_->find().panelVisible();
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (visible) closeByUser();
        return true;
    }
    if ((key == Qt::Key_F || key == Qt::Key_H) && (mods == Qt::ControlModifier || mods == Qt::MetaModifier)) {
        state_->find().openFindPanel(key == Qt::Key_H);
        return true;
    }
    if (key == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        if (visible) state_->find().navigateMatch(mods == Qt::ShiftModifier ? -1 : 1);
        return true;
    }
    return false;
}
