#pragma once
// The math editor of a rich editor, shown over the view's window in the
// note page's paper and ink.
class QQuickItem;
class EditorMath;

void installMathEditDialogPresenter(QQuickItem* view, EditorMath& math);
