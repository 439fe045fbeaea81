#pragma once
// Marks an object handed from one thread to another through a queue whose
// lock ThreadSanitizer cannot see: Qt's posted events are queued under Qt's
// own futex-based lock inside a library that is not instrumented. The
// sender calls handed_over() once the object is complete, the receiver
// taken_over() before it reads it; without ThreadSanitizer both are nothing.

#if defined(__SANITIZE_THREAD__)
#define QVK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QVK_THREAD_SANITIZER 1
#endif
#endif

#ifdef QVK_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace qvk {

inline void handed_over([[maybe_unused]] const void* object) {
#ifdef QVK_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(object));
#endif
}

inline void taken_over([[maybe_unused]] const void* object) {
#ifdef QVK_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(object));
#endif
}

} // namespace qvk
