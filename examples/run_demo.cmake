# Runs RANKSORT and RANKSCAN with each file of INPUTS as their standard input,
# and prints the input and then what each program wrote under its name.
# EMULATOR, when set, runs them.
foreach(input IN LISTS INPUTS)
    get_filename_component(input_name "${input}" NAME)
    file(READ "${input}" numbers)
    string(STRIP "${numbers}" numbers)
    message("examples/${input_name}: ${numbers}\n")
    foreach(program IN ITEMS "${RANKSORT}" "${RANKSCAN}")
        get_filename_component(name "${program}" NAME_WE)
        execute_process(
            COMMAND ${EMULATOR} "${program}"
            INPUT_FILE "${input}"
            OUTPUT_VARIABLE report
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${name} ended with status ${status}")
        endif()
        message("${name}:\n${report}")
    endforeach()
endforeach()
