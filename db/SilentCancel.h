#pragma once

#include <exception>

// Ends the current action without any report: the refused access-password gate
// throws it, and the error recovery lets it pass unseen.
class SilentCancel : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};
