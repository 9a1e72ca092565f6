#pragma once

#include <Qt>

// Puts a key press (press, then release) into the event queue of whatever has
// the keyboard focus, without waiting for it to be handled.
class KeystrokeSender {
public:
    static void sendKey(Qt::Key key);
};
