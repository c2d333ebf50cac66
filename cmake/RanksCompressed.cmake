# Files that are installed compressed, as manual pages and changelogs are on
# Linux: gzip -9n, which leaves out the name and time of the source, so that
# the same file always compresses to the same bytes.
find_program(RANKS_GZIP gzip REQUIRED)

# Installs SOURCE as DESTINATION/NAME.gz.
function(ranks_install_compressed source name destination)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND ${RANKS_GZIP} -9nc ${source} > ${compressed}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    add_custom_target(compress_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
endfunction()
