# Reads linux-architectures.txt, the one list of the Linux architectures the
# programs are built for. Included by the cross toolchain file and by the
# packaging, which both take an architecture by Debian's name.
set(ranks_architecture_table ${CMAKE_CURRENT_LIST_DIR}/linux-architectures.txt)

# ranks_architecture_rows(OUT): the table's rows, each with its columns
# trimmed and still split by "|" (a row is one item of the list).
function(ranks_architecture_rows out)
    file(STRINGS ${ranks_architecture_table} lines REGEX "^[^#]")
    set(rows)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " *\\| *" "|" row "${line}")
        string(STRIP "${row}" row)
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
