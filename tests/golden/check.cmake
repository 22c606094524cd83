# One golden test: runs tessom-expand on NAME.rs in DIR and compares what it
# prints (standard output, then standard error) with NAME.expanded. Inputs
# named reparse_*.rs run with --reparse. With TESSOM_UPDATE_GOLDEN=1 in the
# environment the expected file is rewritten instead (see update.sh).
#
#   cmake -DTOOL=path/to/tessom-expand -DDIR=tests/golden -DNAME=errors -P check.cmake

set(args "")
if(NAME MATCHES "^reparse_")
    set(args --reparse)
endif()
# A relative path, so that the locations printed do not depend on the checkout.
execute_process(COMMAND "${TOOL}" ${args} "${NAME}.rs"
    WORKING_DIRECTORY "${DIR}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(actual "${out}${err}")

# The exit status follows what was printed: 1 exactly when an error was.
string(FIND "${actual}" ": error: " first_error)
if(first_error EQUAL -1)
    set(expected_status 0)
else()
    set(expected_status 1)
endif()
if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR
        "tessom-expand ${args} ${NAME}.rs exited with `${status}`, expected ${expected_status}:\n${actual}")
endif()

set(expected_file "${DIR}/${NAME}.expanded")
if("$ENV{TESSOM_UPDATE_GOLDEN}" STREQUAL "1")
    file(WRITE "${expected_file}" "${actual}")
    message(STATUS "wrote ${expected_file}")
    return()
endif()
if(NOT EXISTS "${expected_file}")
    message(FATAL_ERROR "${expected_file} is missing; tests/golden/update.sh writes it")
endif()
file(READ "${expected_file}" expected)
if(NOT actual STREQUAL expected)
    set(actual_file "${CMAKE_CURRENT_BINARY_DIR}/${NAME}.actual")
    file(WRITE "${actual_file}" "${actual}")
    find_program(DIFF diff)
    if(DIFF)
        execute_process(COMMAND "${DIFF}" -u "${expected_file}" "${actual_file}" OUTPUT_VARIABLE difference)
    endif()
    message(FATAL_ERROR "output differs from ${NAME}.expanded (actual output in ${actual_file}):\n${difference}")
endif()
