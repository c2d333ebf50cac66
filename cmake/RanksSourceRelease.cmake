# Writes the source release of the commit checked out: the tracked files
# only, under one top folder NAME/, as OUTPUT (a .tar.gz). The same commit
# always gives the same bytes: git archive writes the members in the order of
# the tree, owned by root, with the commit's time, and here with the modes
# 0644 and 0755 whatever the umask; gzip -n leaves out a name and a time.
# Run as a script:
#   cmake -DSOURCE_DIR=... -DNAME=ranks-1.0.0 -DOUTPUT=.../ranks-1.0.0.tar.gz -P RanksSourceRelease.cmake
foreach(variable IN ITEMS SOURCE_DIR NAME OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RanksSourceRelease.cmake needs -D${variable}=...")
    endif()
endforeach()

find_program(GIT git REQUIRED)
find_program(GZIP gzip REQUIRED)

execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(NOT changes STREQUAL "")
    message(WARNING "Tracked files differ from the commit; the release holds the commit:\n${changes}")
endif()

set(tar ${OUTPUT}.tar)
execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} -c tar.umask=0022 archive --format=tar --prefix=${NAME}/ HEAD
    OUTPUT_FILE ${tar} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9n OUTPUT_FILE ${OUTPUT} INPUT_FILE ${tar} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${tar})
message(STATUS "Source release: ${OUTPUT}")
