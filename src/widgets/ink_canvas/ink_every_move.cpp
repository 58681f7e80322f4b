#include "widgets/ink_canvas/ink_every_move.h"

#include <QtCore/QCoreApplication>

namespace {

int holds = 0;
bool mergedBefore = false;

}  // namespace

void InkEveryMoveHold::set(bool held) {
    if (held == held_) return;
    held_ = held;
    if (held) {
        if (holds++ == 0) {
            mergedBefore = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
            QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
        }
    } else if (--holds == 0) {
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, mergedBefore);
    }
}
