# Registers one CTest test per GoogleTest suite of a test executable, after every build of it: the
# tests of a suite share one process, so a suite pays once for what its tests share (JUCE's start,
# the window's pictures) and a failure still names its suite.
#
# q19_add_test_suites(<target> LABELS <labels...>) in a CMakeLists.txt; the file runs itself in
# script mode after the build to list the suites. A suite whose name starts with "NonTextHome" runs
# in a home whose path is not UTF-8 (--home-not-text); one whose name starts with "OnDisplay" runs on
# a virtual X display of its own, one such run at a time.

if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
    endif()

    string(REPLACE "," ";" labels "${TEST_LABELS}")
    set(script "")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        # Suite lines start in the first column and end with a dot, before any "# TypeParam" note.
        if(line MATCHES "^([^ #][^ ]*)\\.")
            set(suite "${CMAKE_MATCH_1}")
            set(home "")
            if(suite MATCHES "^NonTextHome")
                set(home " --home-not-text")
            endif()
            set(runner "")
            set(display_properties "")
            if(suite MATCHES "^OnDisplay")
                set(runner "[=[bash]=] [=[${ON_DISPLAY_RUNNER}]=] ")
                set(display_properties " RESOURCE_LOCK virtual_display TIMEOUT 300 SKIP_RETURN_CODE 77")
            endif()
            string(APPEND script
                "add_test([=[${TEST_PREFIX}${suite}]=] ${runner}[=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=]${home})\n"
                "set_tests_properties([=[${TEST_PREFIX}${suite}]=] PROPERTIES LABELS [=[${labels}]=]"
                " WORKING_DIRECTORY [=[${TEST_WORKING_DIRECTORY}]=]${display_properties})\n")
        endif()
    endforeach()
    file(WRITE "${CTEST_FILE}" "${script}")
    return()
endif()

set(q19_add_test_suites_script "${CMAKE_CURRENT_LIST_FILE}")

function(q19_add_test_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS")
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    list(JOIN arg_LABELS "," labels)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
                -D "TEST_PREFIX=${target}."
                -D "TEST_LABELS=${labels}"
                -D "TEST_WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
                -D "CTEST_FILE=${ctest_file}"
                -D "ON_DISPLAY_RUNNER=${PROJECT_SOURCE_DIR}/tests/support/on-virtual-display.sh"
                -P "${q19_add_test_suites_script}"
        BYPRODUCTS "${ctest_file}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()
