/*
 * Opens a short-lived non-blocking socket to a known address and reports whether a byte comes back
 * in time. A single deadline covers both the connecting and the wait for the greeting.
 */
#include "LinkProbe.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// Waits for the socket to be ready for `events` before the deadline.
bool await(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        // Worked out again on each round, so a signal that interrupts poll does not lengthen the
        // wait.
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(left));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}
} // namespace

bool LinkProbe::peerOf(int socket, sockaddr_storage& address, socklen_t& length)
{
    // The call reads this as the room available and overwrites it with the address's real size.
    length = sizeof(address);
    return socket >= 0 && ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

bool LinkProbe::answers(const sockaddr_storage& address, socklen_t length, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool greeted = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno == EINPROGRESS) {
        int error = 0;
        socklen_t size = sizeof(error);
        // Writable only means the attempt has ended, a refused one included; SO_ERROR tells
        // whether it succeeded.
        if (await(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 &&
            await(fd, POLLIN, deadline)) {
            char byte = 0;
            greeted = ::recv(fd, &byte, 1, 0) == 1;
        }
    }
    ::close(fd);
    return greeted;
}
