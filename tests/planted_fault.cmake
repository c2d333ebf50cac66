# The exhaustive comparison with fscanf must catch real faults, each built
# on a copy of the reader with the fault planted in it: it must report
# differences that are not listed.
set(reader_source_file ${PROJECT_SOURCE_DIR}/console/src/reader.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${reader_source_file})
file(READ ${reader_source_file} reader_source)

# The comparison built on the reader with the text sound replaced by faulty,
# run on inputs of up to length bytes, as the test catches_NAME.
function(ranks_plant_fault name sound faulty length)
    string(REPLACE "${sound}" "${faulty}" faulty_source "${reader_source}")
    if(faulty_source STREQUAL reader_source)
        message(FATAL_ERROR "tests/planted_fault.cmake no longer finds where to plant ${name} "
                            "in console/src/reader.cpp; plant the fault anew")
    endif()
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/planted/${name}.cpp CONTENT "${faulty_source}")
    add_executable(exhaustive_scanf_check_${name}
                   exhaustive_scanf_check.cpp ${PROJECT_SOURCE_DIR}/console/src/input.cpp
                   ${CMAKE_CURRENT_BINARY_DIR}/planted/${name}.cpp)
    target_include_directories(exhaustive_scanf_check_${name}
                               PRIVATE ${PROJECT_SOURCE_DIR}/console/include support)
    ranks_set_build_flags(exhaustive_scanf_check_${name})
    add_test(NAME exhaustive_scanf_check.catches_${name} COMMAND exhaustive_scanf_check_${name}
                                                                  ${length})
    set_tests_properties(exhaustive_scanf_check.catches_${name}
                         PROPERTIES PASS_REGULAR_EXPRESSION "differences not listed: [1-9]")
endfunction()

# A read that puts a lone sign back, where it should leave it used: two
# bytes of input are enough to put a sign before a letter.
ranks_plant_fault(a_lone_sign_put_back
[[
    if (is_sign(character)) {
        place_ = Place::after_sign;
        character = input_.use_one();]]
[[
    if (is_sign(character)) {
        const auto after_sign = input_.window();
        if (!after_sign.empty() && !is_digit(after_sign.front())) {
            input_.put_back();
            return ReadResult::blocked;
        }
        place_ = Place::after_sign;
        character = input_.use_one();]]
2)

# A told reader that counts its reads wrong, and so says that it will use
# more than it does; only the told reads see it, in three bytes, "7 7".
ranks_plant_fault(a_miscounted_use
[[
            // next read starts at this character.
            --reads;]]
[[
            // next read starts at this character.]]
3)
