# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# - writes each .tar.gz and .zip again with its members sorted by name, owned
#   by root, dated SOURCE_DATE_EPOCH and with the modes 0644 and 0755, since
#   cpack adds them in the order in which the file system lists the folders,
#   and that order is the file system's own;
# - writes the outer archive of each .deb again in ar's deterministic mode,
#   since cpack gives its three members the modes that the umask leaves, and
#   sets its Installed-Size from the sizes of the files alone, since cpack
#   counts in the sizes of the folders too, which differ from one file
#   system to another.
find_program(RANKS_TAR tar REQUIRED)
find_program(RANKS_GZIP gzip REQUIRED)
find_program(RANKS_CHMOD chmod REQUIRED)
set(time "$ENV{SOURCE_DATE_EPOCH}")
if(NOT time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "repack.cmake needs SOURCE_DATE_EPOCH")
endif()

# Writes OUTPUT as a .tar.gz of the given members of FOLDER, with every member
# in name order, owned by root and dated SOURCE_DATE_EPOCH.
function(ranks_write_tar_gz folder output)
    execute_process(
        COMMAND ${RANKS_TAR} --sort=name --owner=0 --group=0 --numeric-owner --mtime=@${time}
                --format=gnu -cf - ${ARGN}
        COMMAND ${RANKS_GZIP} -9n
        WORKING_DIRECTORY "${folder}" OUTPUT_FILE "${output}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Sets the Installed-Size of the unpacked .deb in FOLDER: the sizes of its
# files in KiB, each rounded up, as dpkg-gencontrol counts them.
function(ranks_set_installed_size folder)
    execute_process(COMMAND ${RANKS_TAR} -tvzf data.tar.gz WORKING_DIRECTORY "${folder}"
                    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" lines "${listing}")
    set(kib 0)
    foreach(line IN LISTS lines)
        if(line MATCHES "^-[^ ]+ +[^ ]+ +([0-9]+) ")
            math(EXPR kib "${kib} + (${CMAKE_MATCH_1} + 1023) / 1024")
        endif()
    endforeach()
    set(control "${folder}/control.unpacked")
    file(MAKE_DIRECTORY "${control}")
    execute_process(COMMAND ${RANKS_TAR} -xzf ../control.tar.gz WORKING_DIRECTORY "${control}"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${control}/control" fields)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" fields "${fields}")
    file(WRITE "${control}/control" "${fields}")
    execute_process(COMMAND ${RANKS_CHMOD} 0644 control md5sums WORKING_DIRECTORY "${control}"
                    COMMAND_ERROR_IS_FATAL ANY)
    ranks_write_tar_gz("${control}" "${folder}/control.tar.gz" ./control ./md5sums)
    file(REMOVE_RECURSE "${control}")
endfunction()

function(ranks_repack_deb package folder)
    find_program(RANKS_AR ar REQUIRED)
    execute_process(COMMAND ${RANKS_AR} x "${package}" WORKING_DIRECTORY "${folder}"
                    COMMAND_ERROR_IS_FATAL ANY)
    ranks_set_installed_size("${folder}")
    file(REMOVE "${package}")
    # D: owner 0, time 0 and mode 0644 for every member, in the order given.
    execute_process(COMMAND ${RANKS_AR} rcD "${package}" debian-binary control.tar.gz data.tar.gz
                    WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Unpacks the archive PACKAGE into FOLDER and removes it, leaving every file
# readable by all and writable by the owner alone, whatever the umask was.
function(ranks_unpack_archive package folder)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}" WORKING_DIRECTORY "${folder}"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${RANKS_CHMOD} -R a+rX,go-w . WORKING_DIRECTORY "${folder}"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${package}")
endfunction()

function(ranks_repack_tar_gz package folder)
    ranks_unpack_archive("${package}" "${folder}")
    file(GLOB tops LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
    list(SORT tops)
    ranks_write_tar_gz("${folder}" "${package}" ${tops})
endfunction()

# The files alone, in order: a folder named here would bring its contents in
# the file system's order. -X leaves out the extra fields (owner, and the
# times of the unpacked copy); each member is dated by its file's time, in
# local time: UTC, whatever the zone.
function(ranks_repack_zip package folder)
    find_program(RANKS_ZIP zip REQUIRED)
    find_program(RANKS_TOUCH touch REQUIRED)
    ranks_unpack_archive("${package}" "${folder}")
    file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
    list(SORT members)
    execute_process(COMMAND ${RANKS_TOUCH} -d @${time} ${members} WORKING_DIRECTORY "${folder}"
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE ";" "\n" member_lines "${members}")
    file(WRITE "${folder}.list" "${member_lines}\n")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${RANKS_ZIP} -X -D -9 -q "${package}" -@
        INPUT_FILE "${folder}.list" WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${folder}.list")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.(deb|tar\\.gz|zip)$")
        set(folder "${package}.unpacked")
        file(REMOVE_RECURSE "${folder}")
        file(MAKE_DIRECTORY "${folder}")
        if(package MATCHES "\\.deb$")
            ranks_repack_deb("${package}" "${folder}")
        elseif(package MATCHES "\\.tar\\.gz$")
            ranks_repack_tar_gz("${package}" "${folder}")
        else()
            ranks_repack_zip("${package}" "${folder}")
        endif()
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
