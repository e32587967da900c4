#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under a sanitizer the allocator is the sanitizer's own, and glibc's trim would walk arenas that
// were never set up.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NORVANE_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVANE_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace norvane::memory {

/// Gives the pages that freed blocks left in every malloc arena back to the system; nothing where
/// the allocator is not glibc's. Any thread.
inline void returnFreedPages()
{
#if defined(__GLIBC__) && !defined(NORVANE_SANITIZER_ALLOCATOR)
    ::malloc_trim(0);
#endif
}

} // namespace norvane::memory
