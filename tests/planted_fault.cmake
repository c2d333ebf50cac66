# The exhaustive comparison with fscanf must catch a real fault: built on a
# copy of the reader that puts a lone sign back, where it should leave it
# used, it must report differences that are not listed.
set(reader_source_file ${PROJECT_SOURCE_DIR}/console/src/reader.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${reader_source_file})
file(READ ${reader_source_file} reader_source)
set(sign_taken [[
    if (is_sign(character)) {
        place_ = Place::after_sign;
        character = input_.use_one();]])
set(sign_put_back [[
    if (is_sign(character)) {
        const auto after_sign = input_.window();
        if (!after_sign.empty() && !is_digit(after_sign.front())) {
            input_.put_back();
            return ReadResult::blocked;
        }
        place_ = Place::after_sign;
        character = input_.use_one();]])
string(REPLACE "${sign_taken}" "${sign_put_back}" faulty_source "${reader_source}")
if(faulty_source STREQUAL reader_source)
    message(FATAL_ERROR "tests/planted_fault.cmake no longer finds where console/src/reader.cpp "
                        "uses a sign; plant the fault anew")
endif()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/planted/reader_puts_a_lone_sign_back.cpp
     CONTENT "${faulty_source}")

add_executable(exhaustive_scanf_check_planted_fault
               exhaustive_scanf_check.cpp ${PROJECT_SOURCE_DIR}/console/src/input.cpp
               ${CMAKE_CURRENT_BINARY_DIR}/planted/reader_puts_a_lone_sign_back.cpp)
target_include_directories(exhaustive_scanf_check_planted_fault
                           PRIVATE ${PROJECT_SOURCE_DIR}/console/include support)
ranks_set_build_flags(exhaustive_scanf_check_planted_fault)
# Two bytes of input are enough to put a sign before a letter.
add_test(NAME exhaustive_scanf_check.catches_a_planted_fault
         COMMAND exhaustive_scanf_check_planted_fault 2)
set_tests_properties(exhaustive_scanf_check.catches_a_planted_fault
                     PROPERTIES PASS_REGULAR_EXPRESSION "differences not listed: [1-9]")
