# Cross-compiles for Linux on another processor with Debian's cross toolchain
# for RANKS_TARGET_TRIPLET (aarch64-linux-gnu, arm-linux-gnueabihf,
# i686-linux-gnu, s390x-linux-gnu, ...), and runs what it builds under
# qemu-user where it is installed: this kernel starts no program of another
# processor by itself. Without it the build still succeeds, as a
# distribution's cross build does, and only the tests cannot run.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RANKS_TARGET_TRIPLET)
if(NOT RANKS_TARGET_TRIPLET)
    message(FATAL_ERROR "Set RANKS_TARGET_TRIPLET, such as aarch64-linux-gnu")
endif()

string(REGEX MATCH "^[^-]+" target_cpu "${RANKS_TARGET_TRIPLET}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${target_cpu})

set(CMAKE_C_COMPILER ${RANKS_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${RANKS_TARGET_TRIPLET}-g++)

set(target_root /usr/${RANKS_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu names the 32-bit x86 emulator after the i386, whatever the triplet says.
string(REGEX REPLACE "^i[3-6]86$" "i386" qemu_cpu "${target_cpu}")
find_program(RANKS_QEMU qemu-${qemu_cpu})
if(RANKS_QEMU)
    # -L: where a dynamically linked test finds the target's loader and libraries.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RANKS_QEMU} -L ${target_root})
endif()
