#pragma once
#include "core/doc_editor/attributed_text.h"

#include <QtCore/QString>

// [start, end) of the text replaced by `inserted`; spans carried over as
// typing would (text right after a styled word is not styled).
docedit::AttributedText replaceKeepingAttributions(const docedit::AttributedText& text, int start, int end,
                                                   const QString& inserted);
