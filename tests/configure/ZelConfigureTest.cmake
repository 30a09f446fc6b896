# Configures the project in scratch build trees, the way a user does without a preset:
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P ZelConfigureTest.cmake
# - no build type: the build is RelWithDebInfo; an explicit one is kept;
# - -DBUILD_TESTING=OFF: no test, even with -DZELISR_BUILD_TESTS=ON;
# - no GoogleTest (CMAKE_DISABLE_FIND_PACKAGE_GTest): configures, with no test and a message;
# - no packaging tools (their directories hidden from CMake's search): configures, with the other
#   tests and without the packaging tests, saying which tools are missing; with
#   -DZELISR_REQUIRE_TEST_TOOLS=ON (the CI presets) the same machine fails to configure.
cmake_minimum_required(VERSION 3.25)

function(fail what)
  message(FATAL_ERROR "configure test failed: ${what}")
endfunction()

# configure(<name> <expect: ok|error> args...): sets output and the build tree <name>.
function(configure name expect)
  set(_dir ${WORK_DIR}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${_dir} -G "Unix Makefiles"
                          -DCMAKE_CXX_COMPILER=${CXX} ${ARGN}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(expect STREQUAL "ok" AND _rc)
    fail("${name}: configure failed (${_rc}):\n${_out}${_err}")
  elseif(expect STREQUAL "error" AND NOT _rc)
    fail("${name}: configure succeeded, expected an error:\n${_out}${_err}")
  endif()
  # Messages come wrapped at 80 columns: one space for every run of blanks and line ends.
  string(REGEX REPLACE "[ \n]+" " " _flat "${_out}${_err}")
  set(output "${_flat}" PARENT_SCOPE)
endfunction()

# tests(<name>): the names of the tests CTest knows in the build tree <name>.
function(tests name)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/${name} -N
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" _lines "${_out}")
  list(TRANSFORM _lines REPLACE "Test +#[0-9]+: " "")
  set(tests "${_lines}" PARENT_SCOPE)
endfunction()

function(cache_value name var out)
  file(STRINGS ${WORK_DIR}/${name}/CMakeCache.txt _line REGEX "^${var}:[A-Z]+=")
  string(REGEX REPLACE "^${var}:[A-Z]+=" "" _value "${_line}")
  set(${out} "${_value}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

# No build type; CTest's switch off, the project's own on.
configure(no-testing ok -DBUILD_TESTING=OFF -DZELISR_BUILD_TESTS=ON)
cache_value(no-testing CMAKE_BUILD_TYPE _type)
if(NOT _type STREQUAL "RelWithDebInfo")
  fail("with no build type given the build type is '${_type}', not RelWithDebInfo")
endif()
tests(no-testing)
if(tests)
  fail("-DBUILD_TESTING=OFF still defines tests: ${tests}")
endif()

# No GoogleTest: no test, a message; the build type given is kept.
configure(no-gtest ok -DCMAKE_BUILD_TYPE=Debug -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
if(NOT output MATCHES "The tests left out: GoogleTest not found")
  fail("without GoogleTest the configure says nothing of the tests:\n${output}")
endif()
cache_value(no-gtest CMAKE_BUILD_TYPE _type)
if(NOT _type STREQUAL "Debug")
  fail("the build type given, Debug, became '${_type}'")
endif()
tests(no-gtest)
if(tests)
  fail("without GoogleTest tests are defined: ${tests}")
endif()

# No packaging tools: the directories that hold them are hidden from find_program. The compiler,
# make and the binary utilities are named by their paths, as a toolchain would; an initial cache
# (-C) carries the settings.
set(_hidden /usr/bin /bin /usr/local/bin)
set(_cache "")
foreach(_tool IN ITEMS abidw abidiff dpkg-deb dpkg-shlibdeps file pkg-config make meson ninja lintian)
  find_program(_path ${_tool} NO_CACHE)
  if(_path)
    get_filename_component(_real ${_path} REALPATH)
    get_filename_component(_dir ${_path} DIRECTORY)
    get_filename_component(_real_dir ${_real} DIRECTORY)
    list(APPEND _hidden ${_dir} ${_real_dir})
  endif()
  unset(_path)
endforeach()
list(REMOVE_DUPLICATES _hidden)
string(APPEND _cache "set(CMAKE_IGNORE_PATH \"${_hidden}\" CACHE STRING \"\")\n")
foreach(_pair IN ITEMS MAKE_PROGRAM:make AR:ar RANLIB:ranlib LINKER:ld NM:nm OBJDUMP:objdump OBJCOPY:objcopy
                       STRIP:strip READELF:readelf ADDR2LINE:addr2line)
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _var)
  list(GET _pair 1 _name)
  find_program(_path ${_name} NO_CACHE)
  if(_path)
    string(APPEND _cache "set(CMAKE_${_var} \"${_path}\" CACHE FILEPATH \"\")\n")
  endif()
  unset(_path)
endforeach()
file(WRITE ${WORK_DIR}/no-tools.cmake "${_cache}")
configure(no-tools ok -C ${WORK_DIR}/no-tools.cmake -DZELISR_PACKAGE_TESTS=ON)
if(NOT output MATCHES "The packaging tests [^:]* left out: abidw, abidiff, dpkg-deb")
  fail("without the packaging tools the configure does not say what it leaves out:\n${output}")
endif()
tests(no-tools)
if(NOT "zelisr_package_consumer" IN_LIST tests)
  fail("without the packaging tools the other tests are gone too: ${tests}")
endif()
foreach(_test IN ITEMS zelisr_abi zelisr_deb_package zelisr_subproject_add_subdirectory)
  if(_test IN_LIST tests)
    fail("without the packaging tools ${_test} is still defined")
  endif()
endforeach()

configure(no-tools-required error -C ${WORK_DIR}/no-tools.cmake -DZELISR_PACKAGE_TESTS=ON
          -DZELISR_REQUIRE_TEST_TOOLS=ON)
if(NOT output MATCHES "packaging tests [^:]*: abidw, abidiff, dpkg-deb, dpkg-shlibdeps, file, pkg-config, make, meson, ninja, lintian not found")
  fail("with -DZELISR_REQUIRE_TEST_TOOLS=ON the error does not name the missing tools:\n${output}")
endif()
message("configure test passed")
