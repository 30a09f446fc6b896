# The second Java runtime of the tests. Included by the top level when the tests are built.
#
# ZELISR_TEST_SECOND_JVM (a Java home; the ci preset names Temurin 25): the JVM tests and the host
# program's JVM runs are registered a second time, as <name>@<folder of that Java home>, on that
# runtime. Where the folder is absent, they are skipped, and say so.
set(ZELISR_TEST_SECOND_JVM "" CACHE PATH "A second Java home to run the JVM tests on")
set(ZELISR_SKIPPED 77)
# zelisr_second_jvm_test(name COMMAND ...): the test name again as name@<runtime>, with its
# properties, when a second runtime is named.
function(zelisr_second_jvm_test name)
  cmake_parse_arguments(S "" "" "COMMAND" ${ARGN})
  if(NOT ZELISR_TEST_SECOND_JVM)
    return()
  endif()
  get_filename_component(_runtime "${ZELISR_TEST_SECOND_JVM}" NAME)
  add_test(NAME ${name}@${_runtime} COMMAND ${S_COMMAND})
  foreach(_property IN ITEMS FAIL_REGULAR_EXPRESSION PASS_REGULAR_EXPRESSION TIMEOUT ENVIRONMENT WORKING_DIRECTORY)
    get_test_property(${name} ${_property} _value)
    if(_value)
      set_tests_properties(${name}@${_runtime} PROPERTIES ${_property} "${_value}")
    endif()
  endforeach()
  set_tests_properties(${name}@${_runtime} PROPERTIES SKIP_RETURN_CODE ${ZELISR_SKIPPED}
                       SKIP_REGULAR_EXPRESSION "no Java runtime at [^\n]*: skipped")
endfunction()
