# Cross-compiles for Linux on the architecture that RANKS_ARCH names, by
# Debian's name (arm64, riscv64, ...: architectures.txt lists them),
# with Debian's cross compiler for it, and runs what it builds under qemu-user
# where that is installed: this kernel starts no program of another processor
# by itself. Without qemu-user the build still succeeds, as a distribution's
# cross build does, and only the tests cannot run.
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)

# try_compile reads this file again, in a project of its own.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RANKS_ARCH ranks_target_triplet)
ranks_architecture("${RANKS_ARCH}" target)
if(NOT DEFINED ranks_target_triplet)
    execute_process(
        COMMAND dpkg-architecture -a ${RANKS_ARCH} -qDEB_HOST_GNU_TYPE
        OUTPUT_VARIABLE ranks_target_triplet
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT ranks_target_triplet)
        message(FATAL_ERROR "dpkg-architecture, from dpkg-dev, gave no GNU triplet for ${RANKS_ARCH}")
    endif()
endif()

string(REGEX MATCH "^[^-]+" target_cpu "${ranks_target_triplet}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${target_cpu})

set(CMAKE_C_COMPILER ${ranks_target_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${ranks_target_triplet}-g++)

set(target_root /usr/${ranks_target_triplet})
set(CMAKE_FIND_ROOT_PATH ${target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(RANKS_QEMU ${target_QEMU})
if(RANKS_QEMU)
    # -L: where a dynamically linked test finds the target's loader and libraries.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RANKS_QEMU} -L ${target_root})
endif()
