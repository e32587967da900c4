#pragma once

// Header-only: used by the core and the model tests alike.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace norvane::test {

/// What withoutNewThreads() gives back when this machine cannot forbid threads (ThreadSanitizer
/// stops a child of its threaded process at its first thread, made or not).
inline constexpr int cannotForbidThreads = 77;

/// Runs `check` in a child process that can make no thread (its process limit is its own one),
/// and returns the child's exit code: the check's answer, or cannotForbidThreads. Root ignores the
/// limit, so a root child first becomes nobody. Call from a test that runs no thread of its own.
inline int withoutNewThreads(const std::function<int()>& check)
{
#if defined(__SANITIZE_THREAD__)
    (void)check;
    return cannotForbidThreads;
#else
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(cannotForbidThreads);
        const rlimit one { 1, 1 };
        if (::setrlimit(RLIMIT_NPROC, &one) != 0)
            ::_exit(cannotForbidThreads);
        pthread_t probe;
        if (::pthread_create(
                &probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr)
            == 0) {
            ::pthread_join(probe, nullptr);
            ::_exit(cannotForbidThreads);
        }
        // A check that hangs fails instead of holding up the run.
        ::alarm(30);
        // _exit: no leak check or static destructor of the parent's objects in the child.
        ::_exit(check());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
#endif
}

} // namespace norvane::test
