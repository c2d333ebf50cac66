# The one reader of architectures.txt, the table of the Linux architectures
# the programs are built for. The cross toolchain file and the packages
# include it; scripts run it, and read what it prints:
#
#   cmake -P release/platforms/architectures.cmake
#
# prints one line for each architecture, its six columns split by tabs.
set(ranks_architecture_table ${CMAKE_CURRENT_LIST_DIR}/architectures.txt)

# ranks_architecture_rows(OUT): the table's rows, each with its six columns
# trimmed and split by "|" (a row is one item of the list). Blank lines and
# comment lines are no rows; a row of another width stops the build.
function(ranks_architecture_rows out)
    file(STRINGS ${ranks_architecture_table} lines)
    set(rows)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        string(REGEX REPLACE " *\\| *" "|" row "${line}")
        string(REGEX MATCHALL "\\|" bars "${row}")
        list(LENGTH bars width)
        if(NOT width EQUAL 5)
            message(FATAL_ERROR "${ranks_architecture_table}: a row needs six columns: ${line}")
        endif()
        list(APPEND rows "${row}")
    endforeach()
    set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# ranks_architecture_names(OUT): Debian's names of every architecture.
function(ranks_architecture_names out)
    ranks_architecture_rows(rows)
    set(names)
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^[^|]+" name "${row}")
        list(APPEND names ${name})
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# ranks_architecture(NAME PREFIX): sets PREFIX_RPM (RPM's name) and
# PREFIX_QEMU (qemu-user's program) for the architecture Debian calls NAME,
# and fails, listing the names it knows, for any other.
function(ranks_architecture name prefix)
    ranks_architecture_rows(rows)
    foreach(row IN LISTS rows)
        string(REPLACE "|" ";" columns "${row}")
        list(GET columns 0 row_name)
        if(row_name STREQUAL name)
            list(GET columns 1 rpm)
            list(GET columns 2 qemu)
            set(${prefix}_RPM ${rpm} PARENT_SCOPE)
            set(${prefix}_QEMU ${qemu} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    ranks_architecture_names(names)
    list(JOIN names ", " names)
    if(name STREQUAL "")
        set(problem "RANKS_ARCH is not set")
    else()
        set(problem "RANKS_ARCH is \"${name}\", an architecture not in ${ranks_architecture_table}")
    endif()
    message(FATAL_ERROR "${problem}. Set it, in the environment for the cross preset, "
                        "to Debian's name of one of these: ${names}.")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    ranks_architecture_rows(rows)
    set(text "")
    foreach(row IN LISTS rows)
        string(REPLACE "|" "\t" line "${row}")
        string(APPEND text "${line}\n")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
endif()
