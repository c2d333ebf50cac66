# Runs RANKSORT and RANKSCAN with INPUT as their standard input and prints what
# each wrote under its name. EMULATOR, when set, runs them.
foreach(program IN ITEMS "${RANKSORT}" "${RANKSCAN}")
    get_filename_component(name "${program}" NAME_WE)
    execute_process(
        COMMAND ${EMULATOR} "${program}"
        INPUT_FILE "${INPUT}"
        OUTPUT_VARIABLE report
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${name} ended with status ${status}")
    endif()
    message("${name}:\n${report}")
endforeach()
