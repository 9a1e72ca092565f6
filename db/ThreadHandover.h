#pragma once

// Tells ThreadSanitizer about an order that Qt's event queue gives: a value
// handed to another thread with a queued call is written before the call is
// posted and read after it arrives, but Qt as Debian builds it is not
// instrumented, so the sanitizer cannot see the lock that orders the two.
// Without the sanitizer both calls are nothing.
namespace ThreadHandover {
#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateHappensBefore(const char* file, int line, const volatile void* token);
extern "C" void AnnotateHappensAfter(const char* file, int line, const volatile void* token);
// On the sending thread, just before the call is posted.
inline void release(const void* token)
{
    AnnotateHappensBefore(__FILE__, __LINE__, token);
}
// On the receiving thread, first thing in the call.
inline void acquire(const void* token)
{
    AnnotateHappensAfter(__FILE__, __LINE__, token);
}
#else
inline void release(const void*) {}
inline void acquire(const void*) {}
#endif
} // namespace ThreadHandover
