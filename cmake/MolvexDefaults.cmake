# Language and warning settings of every target of ours, shared by this tree and its host-tools build.
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Warnings are always shown; they stop the build only when asked (scripts/test.sh and CI ask), so a
# new compiler's new warning never breaks a user's build.
option(MOLVEX_WARNINGS_AS_ERRORS "Stop the build at a compiler warning in our own code" OFF)
set(MOLVEX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(MOLVEX_WARNINGS_AS_ERRORS)
    list(APPEND MOLVEX_WARNINGS -Werror)
endif()

# Our own code only; third-party targets keep their flags.
function(molvex_target_defaults target)
    target_compile_options(${target} PRIVATE ${MOLVEX_WARNINGS})
    if(WIN32)
        # Wide-character Win32 calls of Windows 10, and no min/max macros in the way of the standard library.
        target_compile_definitions(${target} PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
    endif()
endfunction()
