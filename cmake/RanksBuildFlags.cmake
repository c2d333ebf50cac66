# Build settings shared by every target of the project, attached to targets
# rather than set globally.

# Language level and warnings, for every target.
function(ranks_set_build_flags target)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
    target_compile_options(
        ${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wconversion>)
    # 64-bit file offsets and sizes with every C library, for every
    # architecture: a 32-bit build's fstat and lseek would fail on a file of
    # 2 GiB or more. 64-bit builds and musl have them anyway.
    if(NOT WIN32)
        target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
    endif()
endfunction()

if(RANKS_MUSL)
    include(${PROJECT_SOURCE_DIR}/release/platforms/musl.cmake)
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Dynamically linked, position-independent executables are linked as such
# (-pie), not only compiled so, whatever the toolchain's default. (A static
# program names its own link type; see ranks_link_type.)
if(NOT RANKS_STATIC)
    check_pie_supported()
else()
    unset(CMAKE_CXX_LINK_PIE_SUPPORTED CACHE)
endif()

# Whether the flags of the toolchain or the distribution (CXXFLAGS and
# LDFLAGS, read into these variables) already hold this one, which is then
# not given twice.
function(ranks_flag_is_given flag flags result)
    separate_arguments(given UNIX_COMMAND "${flags}")
    if(flag IN_LIST given)
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# The hardening that a distribution adds to what it ships, as far as this
# compiler offers it for this target (-fcf-protection exists only for x86),
# and as far as the given flags do not hold it already.
set(ranks_hardening_flags "")
set(ranks_hardening_link_flags "")
if(RANKS_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32)
    foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
        string(MAKE_C_IDENTIFIER "RANKS_CXX_HAS${flag}" result)
        check_cxx_compiler_flag(${flag} ${result})
        ranks_flag_is_given(${flag} "${CMAKE_CXX_FLAGS}" given)
        if(${result} AND NOT given)
            list(APPEND ranks_hardening_flags ${flag})
        endif()
    endforeach()
    foreach(flag IN ITEMS -Wl,-z,relro -Wl,-z,now)
        ranks_flag_is_given(${flag} "${CMAKE_EXE_LINKER_FLAGS}" given)
        if(NOT given)
            list(APPEND ranks_hardening_link_flags ${flag})
        endif()
    endforeach()
endif()
# A fortify level is added only where the given flags set none, and where
# the C library has checked calls: musl has none.
string(FIND "${CMAKE_CXX_FLAGS}" "_FORTIFY_SOURCE" fortify_given)
if(RANKS_HARDENING AND fortify_given EQUAL -1 AND NOT RANKS_MUSL)
    set(ranks_add_fortify TRUE)
else()
    set(ranks_add_fortify FALSE)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32)
    # How the programs are linked, which is also the linker's flag for it. A
    # static PIE needs the C library's start file for it (rcrt1.o), which not
    # every port ships: of Debian 12's, only amd64, arm64 and i386 do. A dynamic
    # link takes only -pie, from check_pie_supported above.
    check_linker_flag(CXX -static-pie RANKS_LINKER_HAS_STATIC_PIE)
    if(RANKS_MUSL)
        set(ranks_link_type static-pie)  # see release/platforms/musl.cmake
    elseif(NOT RANKS_STATIC)
        set(ranks_link_type dynamic)
    elseif(RANKS_LINKER_HAS_STATIC_PIE)
        set(ranks_link_type static-pie)
    else()
        set(ranks_link_type static)
    endif()
endif()

# Everything that goes into the programs. It throws nothing: built without
# exceptions, a noexcept function that calls the C library needs no path to
# std::terminate, so the unwinder and its start-up work stay out of the
# static programs. It asks no type at run time: built without RTTI, each
# class with virtual functions carries no type_info, whose relocations and
# pages every start would pay for. And it gets the hardening above and
# checked string, memory and output calls. With RANKS_MUSL, it is compiled
# against musl.
function(ranks_set_program_code_flags target)
    ranks_set_build_flags(${target})
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    if(RANKS_MUSL)
        ranks_compile_for_musl(${target})
    endif()
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti ${ranks_hardening_flags})
    if(ranks_add_fortify)
        # The GNU C library checks object sizes known only at run time from
        # level 3 on; mingw-w64 goes as far as level 2. A compiler may define
        # a level of its own, which this one replaces.
        if(WIN32)
            set(fortify_level 2)
        else()
            set(fortify_level 3)
        endif()
        target_compile_options(
            ${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE
                              -D_FORTIFY_SOURCE=${fortify_level}>)
    endif()
endfunction()

# A program: with RANKS_HARDENING, full RELRO; with RANKS_STATIC, linked
# statically (as a static PIE where the C library allows), since the programs
# do nothing but start, and a static program saves the dynamic loader's work
# at every start.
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
        # No link time in the header: the same source gives the same bytes.
        target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
        return()
    endif()
    target_link_options(${target} PRIVATE ${ranks_hardening_link_flags})
    if(RANKS_MUSL)
        ranks_link_for_musl(${target})
    elseif(RANKS_STATIC)
        target_link_options(${target} PRIVATE -${ranks_link_type})
    endif()
endfunction()
