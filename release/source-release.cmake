# Writes the source release of the commit checked out, with no build
# configured: the tracked files only, under one top folder ranks-VERSION/, as
# build/ranks-VERSION.tar.gz, VERSION being the one project() gives. Run from
# anywhere:
#
#   cmake -P release/source-release.cmake
#
# The same commit always gives the same bytes: git archive writes the members
# in the order of the tree, owned by root, with the commit's time, and here
# with the modes 0644 and 0755 whatever the umask; gzip -n leaves out a name
# and a time. (cpack's source package would take untracked files too.)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH source_dir)

file(STRINGS ${source_dir}/CMakeLists.txt version_line REGEX "^ +VERSION [0-9.]+$" LIMIT_COUNT 1)
string(REGEX MATCH "[0-9.]+$" version "${version_line}")
if(version STREQUAL "")
    message(FATAL_ERROR "The project() call in ${source_dir}/CMakeLists.txt gives no VERSION line")
endif()
set(name ranks-${version})
set(output ${source_dir}/build/${name}.tar.gz)

find_program(GIT git REQUIRED)
find_program(GZIP gzip REQUIRED)

execute_process(
    COMMAND ${GIT} -C ${source_dir} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(NOT changes STREQUAL "")
    message(WARNING "Tracked files differ from the commit; the release holds the commit:\n${changes}")
endif()

file(MAKE_DIRECTORY ${source_dir}/build)
set(tar ${output}.tar)
execute_process(
    COMMAND ${GIT} -C ${source_dir} -c tar.umask=0022 archive --format=tar --prefix=${name}/ HEAD
    OUTPUT_FILE ${tar} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9n OUTPUT_FILE ${output} INPUT_FILE ${tar} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${tar})
message(STATUS "Source release: ${output}")
