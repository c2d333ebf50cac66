# Build settings shared by every target of the project, attached to targets
# rather than set globally.

# Language level and warnings, for every target.
function(ranks_set_build_flags target)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
    target_compile_options(
        ${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wconversion>)
endfunction()

# Everything that goes into the programs. It throws nothing: built without
# exceptions, a noexcept function that calls the C library needs no path to
# std::terminate, so the unwinder and its start-up work stay out of the
# static programs. And it gets what a distribution adds to the programs it
# ships: stack protection and checked string and memory calls.
function(ranks_set_program_code_flags target)
    ranks_set_build_flags(${target})
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    target_compile_options(
        ${target}
        PRIVATE -fno-exceptions
                $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    if(NOT WIN32)
        target_compile_options(${target} PRIVATE -fstack-protector-strong)
    endif()
endfunction()

# A program: full RELRO, and static linking by default, since the programs do
# nothing but start, and a static program saves the dynamic loader's work at
# every start.
function(ranks_add_program target)
    add_executable(${target} ${ARGN})
    ranks_set_program_code_flags(${target})
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    if(WIN32)
        # Static, so that an .exe needs nothing beyond the system's own DLLs.
        if(RANKS_STATIC)
            target_link_options(${target} PRIVATE -static)
        endif()
        return()
    endif()
    target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    if(RANKS_STATIC)
        target_link_options(${target} PRIVATE -static-pie)
    else()
        target_link_options(${target} PRIVATE -pie)
    endif()
endfunction()
