# The programs built against musl, from Debian's musl-dev, in place of the
# GNU C library, with the same g++: the musl preset turns this on with
# RANKS_MUSL. Only the targets that these functions are called on are built
# for musl; everything else in the tree, the GoogleTest programs among them,
# stays with the GNU C library.
#
# The product's C++ needs no C++ runtime library: it calls the C library,
# uses header-only parts of the standard library, and is built without
# exceptions and, here, without run-time type information, whose type_info
# vtables live in that runtime. So its code is compiled against libstdc++'s
# headers and musl's, and linked with musl's start files and libc.a alone.
# What would break that (BUILDING.md says more):
# - a libstdc++ header that reaches its glibc configuration's locale types
#   (<string>, <iostream>, <locale>, ...) fails to compile, on __locale_t;
# - a call into the runtime (operator new, std::__throw_*, __cxa_*) fails
#   the link at once, and musl-link-error says what it means.
include_guard(GLOBAL)

# Debian names musl's folders as the GNU C library's, with musl for gnu:
# arm-linux-musleabihf for arm-linux-gnueabihf; but mips64el-linux-musl for
# mips64el-linux-gnuabi64.
string(REGEX REPLACE "-gnu(abi64)?" "-musl" ranks_musl_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
set(ranks_musl_include /usr/include/${ranks_musl_multiarch})
set(ranks_musl_lib /usr/lib/${ranks_musl_multiarch})
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT EXISTS ${ranks_musl_include}/stdio.h
   OR NOT EXISTS ${ranks_musl_lib}/musl-gcc.specs)
    message(FATAL_ERROR "RANKS_MUSL needs g++ and Debian's musl (apt-get install musl-tools musl-dev) "
                        "for ${ranks_musl_multiarch}")
endif()

# libstdc++'s own headers, in the order the compiler searches them, then
# musl's in place of the GNU C library's, then the compiler's own. (SHELL:
# keeps CMake from folding the repeated -isystem into one.)
set(ranks_musl_compile_options -nostdinc)
foreach(directory IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(directory MATCHES "/c\\+\\+/")
        list(APPEND ranks_musl_compile_options "SHELL:-isystem ${directory}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE)
list(APPEND ranks_musl_compile_options "SHELL:-isystem ${ranks_musl_include}"
     "SHELL:-isystem ${compiler_include}")
# libstdc++'s configuration for Linux asks __GLIBC_PREREQ which version of
# the GNU C library it has; musl defines no such macro, and the answer for
# it is none.
list(APPEND ranks_musl_compile_options "-D__GLIBC_PREREQ(major,minor)=0")
# musl's static start applies only relative relocations. A function of
# default visibility whose address the code compares, as in a guess at a
# virtual call's target, is left a symbolic relocation by some linkers
# (s390x's), which the start would leave null: nothing of a static program
# is seen from outside, so every name is hidden, and each relocation of
# the program relative.
list(APPEND ranks_musl_compile_options -fvisibility=hidden)

# musl's libc.a and libgcc.a, which every target built for musl links after
# itself: named, since no default library is linked (see below). Each needs
# the other: on ARM, libgcc's division by zero raises a signal with libc's
# raise, so the two are searched again until neither has more to give.
add_library(ranks_musl_libraries INTERFACE)
target_link_libraries(ranks_musl_libraries INTERFACE "$<LINK_GROUP:RESCAN,c,gcc>")

# Compiles the target's own code against musl; whatever links it links
# musl's libraries after it.
function(ranks_compile_for_musl target)
    target_compile_options(${target} PRIVATE ${ranks_musl_compile_options})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
        target_link_libraries(${target} INTERFACE ranks_musl_libraries)
    else()
        target_link_libraries(${target} PRIVATE ranks_musl_libraries)
    endif()
endfunction()

# musl's specs file knows no static PIE: a second one, read after it, names
# musl's start file for one (rcrt1.o, which relocates the program itself)
# and the linker's mode.
set(ranks_musl_static_pie_specs ${CMAKE_BINARY_DIR}/musl-static-pie.specs)
file(CONFIGURE OUTPUT ${ranks_musl_static_pie_specs} CONTENT [[
*startfile:
@ranks_musl_lib@/rcrt1.o @ranks_musl_lib@/crti.o crtbeginS.o%s

*link:
-nostdlib -static -pie --no-dynamic-linker -z text
]]
     @ONLY)

# Links a program as a static PIE against musl, with its start files from
# the specs files and none of g++'s default libraries, so that no libstdc++
# is ever searched. Static PIE costs musl no start-up time that bench/run
# can measure, and gives the program's image a random address. The program
# makes its relocated read-only data read-only before main, which musl's
# start does not (musl_relro.cpp).
function(ranks_link_for_musl target)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/musl_relro.cpp)
    target_link_options(
        ${target} PRIVATE -specs=${ranks_musl_lib}/musl-gcc.specs -specs=${ranks_musl_static_pie_specs}
        -static-pie -nodefaultlibs
        -Wl,--error-handling-script=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/musl-link-error)
endfunction()

# Links a program plain static against musl, without position
# independence: what the benchmarks weigh static PIE against.
function(ranks_link_for_musl_without_pie target)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fno-pie)
    target_link_options(${target} PRIVATE -specs=${ranks_musl_lib}/musl-gcc.specs -static -no-pie
                        -nodefaultlibs)
endfunction()
