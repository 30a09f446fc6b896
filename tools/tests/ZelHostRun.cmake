# Runs HOST with the arguments after "--", prints what it wrote, and reports
# "zelisr-host run check failed" when its exit status is not STATUS. With CASE, runs it through
# ZelHostStreamCase.sh (CASE_SCRIPT) in that situation, with SCRATCH as the case's own empty
# directory. With MERGED, standard output and standard error come out as one, in the order
# written, as a terminal shows them.
set(arguments)
set(collect FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(collect)
    list(APPEND arguments "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(collect TRUE)
  endif()
endforeach()

# REQUIRE: a path without which the run is skipped (a second Java runtime).
if(REQUIRE AND NOT EXISTS "${REQUIRE}")
  message("no Java runtime at ${REQUIRE}: skipped")
  return()
endif()
# EMPTY_ENVIRONMENT runs it with no environment variables but the sanitizer's options (the JVM
# keeps its signals under ASan).
set(environment)
if(EMPTY_ENVIRONMENT)
  set(environment env -i)
  if(DEFINED ENV{ASAN_OPTIONS})
    list(APPEND environment "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}")
  endif()
endif()
if(CASE)
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}")
  set(command bash ${CASE_SCRIPT} ${CASE} ${HOST} ${SCRATCH})
else()
  # EMULATOR (Wine, for a Windows build) runs HOST when given.
  set(command ${EMULATOR} ${HOST})
endif()
if(MERGED)
  execute_process(COMMAND ${environment} ${command} ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  message("--- standard output and error ---\n${out}--- exit status: ${status}")
else()
  execute_process(COMMAND ${environment} ${command} ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  message("--- standard output ---\n${out}--- standard error ---\n${err}--- exit status: ${status}")
endif()
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "zelisr-host run check failed: exit status ${status}, expected ${STATUS}")
endif()
