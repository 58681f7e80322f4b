#pragma once
// Qt hands a view only the last of the mouse moves that queued up behind
// each other (Qt::AA_CompressHighFrequencyEvents, which the application's
// constructor turns on under X). A busy view that gets a drag's moves at once
// then keeps little more than its ends: a lasso becomes a line that encloses
// nothing, a square a stroke that does not close. A view that takes ink holds
// one of these from before the drag starts (the moves are merged before the
// press reaches it), and Qt keeps every mouse move while any is held. Touch
// updates are merged by Qt Quick itself, one a frame, whatever this says.
class InkEveryMoveHold {
public:
    InkEveryMoveHold() = default;
    ~InkEveryMoveHold() { set(false); }
    InkEveryMoveHold(const InkEveryMoveHold&) = delete;
    InkEveryMoveHold& operator=(const InkEveryMoveHold&) = delete;

    // Taken or let go; the last hold let go gives Qt back the setting it had
    // before the first was taken. The UI thread's only.
    void set(bool held);
    bool held() const { return held_; }

private:
    bool held_ = false;
};
