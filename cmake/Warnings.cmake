# The warnings every first-party target is built with, on one interface target that each of them
# links: norvane_warnings. Third-party headers come in as system headers, so only our code counts.
# NORVANE_WARNINGS_AS_ERRORS turns every warning into an error (CI builds that way).
option(NORVANE_WARNINGS_AS_ERRORS "Treat compiler warnings in our code as errors" OFF)

add_library(norvane_warnings INTERFACE)
target_compile_options(norvane_warnings INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    -Wold-style-cast
    -Wcast-qual
    -Wformat=2
    -Wimplicit-fallthrough)
if(NORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(norvane_warnings INTERFACE -Werror)
endif()
