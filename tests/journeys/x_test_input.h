#pragma once
// A journey's pointer and keyboard through one X connection kept open for
// it: the same XTest input the server hands the application as from a real
// device, without a process started (and a connection set up) per action.
#include <memory>
#include <string>
#include <vector>

namespace journeys {

class XTestInput {
public:
    // Opens a connection to the display (":12"); ok() tells whether it did.
    explicit XTestInput(std::string display);
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool ok() const;
    // Whether each command of the chain is one sent here: mousemove
    // [--window W] X Y, click [--repeat N] [--delay MS] BUTTON, mousedown,
    // mouseup, key / keydown / keyup [--delay MS] KEYS..., type [--delay MS]
    // [--] TEXT, in xdotool's words and with its default delays.
    static bool handles(const std::vector<std::string>& args);
    // Sends the chain and waits until the server has taken it in; empty, or
    // what went wrong.
    std::string run(const std::vector<std::string>& args);
    // Reads the keyboard mapping again (after xmodmap gave characters keys).
    void reopen();
    // Before the server goes away: nothing is sent afterwards.
    void close();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace journeys
