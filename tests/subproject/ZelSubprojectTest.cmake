# Builds and runs the subproject host (host/CMakeLists.txt) one way:
#   cmake -DMODE=<add_subdirectory|FetchContent> -DSOURCE_DIR=... -DHOST_DIR=... -DWORK_DIR=...
#         -DCXX=... -DJDK=<the JDK this build used> -P ZelSubprojectTest.cmake
# Either way the host names a JDK of its own with its JAVA_HOME variable: a copy of JDK made of
# links, in another place. add_subdirectory: the host names it after including the project, for
# its own JNI search, which must not see what the project's search found. FetchContent: the host
# fetches a source archive of the project, names its JDK before, which the project must use (the
# consumer's JVM launcher then loads libjvm from it), and asks for the project's host program. The environment's
# JAVA_HOME is removed, so that only the host's variable names a JDK.
cmake_minimum_required(VERSION 3.25)

function(fail what)
  message(FATAL_ERROR "subproject test (${MODE}) failed: ${what}")
endfunction()

function(run name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(_rc)
    fail("${name} (${_rc}):\n${_out}${_err}")
  endif()
  set(run_output "${_out}${_err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(_host_args -DHOST_INCLUDE=${MODE} -DCONSUMER_SOURCE=${SOURCE_DIR}/tests/package/consumer/main.cpp)

set(_host_jdk ${WORK_DIR}/host-jdk)
file(MAKE_DIRECTORY ${_host_jdk})
file(GLOB _entries RELATIVE ${JDK} ${JDK}/*)
foreach(_entry IN LISTS _entries)
  file(CREATE_LINK ${JDK}/${_entry} ${_host_jdk}/${_entry} SYMBOLIC)
endforeach()
list(APPEND _host_args -DHOST_JAVA_HOME=${_host_jdk})

if(MODE STREQUAL "add_subdirectory")
  list(APPEND _host_args -DZELISR_SOURCE_DIR=${SOURCE_DIR} -DHOST_JAVA_HOME_AT=after)
elseif(MODE STREQUAL "FetchContent")
  file(GLOB _entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/* ${SOURCE_DIR}/.[!.]*)
  list(FILTER _entries EXCLUDE REGEX "^(build.*|out|\\.git|\\.cache)$")
  run("source archive" ${CMAKE_COMMAND} -E chdir ${SOURCE_DIR}
      ${CMAKE_COMMAND} -E tar czf ${WORK_DIR}/zelisr-src.tar.gz -- ${_entries})
  list(APPEND _host_args -DZELISR_ARCHIVE=${WORK_DIR}/zelisr-src.tar.gz -DHOST_JAVA_HOME_AT=before
       -DHOST_ASKS_TOOLS=ON)
else()
  fail("MODE is add_subdirectory or FetchContent")
endif()

run("configure" ${CMAKE_COMMAND} -E env --unset=JAVA_HOME
    ${CMAKE_COMMAND} -S ${HOST_DIR} -B ${WORK_DIR}/build -DCMAKE_CXX_COMPILER=${CXX} ${_host_args})
message("${run_output}")
if(EXISTS ${WORK_DIR}/build/compile_commands.json)
  fail("the project made the host's build write compile_commands.json")
endif()
run("build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

run("host_plugin_user" ${WORK_DIR}/build/host_plugin_user)
if(NOT run_output MATCHES "host plugin: 42")
  fail("host_plugin_user printed:\n${run_output}")
endif()

file(READ ${WORK_DIR}/build/reference-jar.txt _jar)
run("consumer" ${CMAKE_COMMAND} -E env --unset=JAVA_HOME ${WORK_DIR}/build/consumer ${_jar})
message("${run_output}")
set(_consumer_output "${run_output}")
foreach(_line IN ITEMS "uri: /apiv1/business/businesstransactions/orders\n" "raised: 0xC0000840"
                       "jvm: <btd>jvm</btd> at /apiv1/business/businesstransactions/orders\n")
  string(FIND "${run_output}" "${_line}" _at)
  if(_at EQUAL -1)
    fail("the consumer did not print '${_line}'")
  endif()
endforeach()

if(MODE STREQUAL "FetchContent")
  # The project built with the JDK the host named: its launcher loads that JDK's libjvm.
  string(FIND "${_consumer_output}" "jvm library: ${_host_jdk}/lib/server/libjvm.so\n" _at)
  if(_at EQUAL -1)
    fail("the consumer does not load libjvm from the host's JDK ${_host_jdk}:\n${_consumer_output}")
  endif()
  file(GLOB_RECURSE _host_program ${WORK_DIR}/build/_deps/zelisr-build/zelisr-host)
  if(NOT _host_program)
    fail("the host program asked for was not built")
  endif()
  file(WRITE ${WORK_DIR}/host.zel "createBTD orders \"<btd/>\"\nbtdExists orders\n")
  run("zelisr-host" ${_host_program} ${WORK_DIR}/host.zel)
  message("${run_output}")
endif()
message(STATUS "subproject test (${MODE}) passed")
