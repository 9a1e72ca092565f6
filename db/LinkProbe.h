#pragma once

#include <sys/socket.h>

// Whether the server at the other end of a session still answers: a new
// connection to the same address (TCP or local socket) that receives the
// server's greeting within the time given. A server whose process is stopped,
// or whose port drops packets, lets the probe wait and fail, while the kernel
// may still keep the session's own link open; a live server, however busy its
// statements, greets at once. The probe logs in as nobody: it closes after the
// greeting.
class LinkProbe {
public:
    // The peer of a connected socket; false when it has none.
    static bool peerOf(int socket, sockaddr_storage& address, socklen_t& length);
    // Connects to the address and waits for the first bytes the server sends.
    static bool answers(const sockaddr_storage& address, socklen_t length, int timeoutMs);
};
