# One case of the ABI guard's own test (tests/abi/CMakeLists.txt):
#   cmake -DVARIANT=<control|slot_moved|member_added|export_dropped> -DSOURCE_DIR=... -DBUILD_DIR=...
#         -DWORK_DIR=... -DCXX=... -DBUILD_TYPE=... -DJAVA_HOME=... -DABI_SCRIPT=... -P ZelAbiVariant.cmake
# 1. records the ABI of the build in BUILD_DIR, as scripts/abi-update.sh records the baseline;
# 2. copies the sources, changes one public header of the copy as VARIANT says, and builds the
#    copy's libraries with the same compiler, build type and JDK;
# 3. runs the guard on the copy against the ABI of step 1, as CI runs it against abi/.
# control (the copy unchanged) must pass: a rebuild of the same sources in another place is the
# same ABI. Every other variant must fail, and its report must name what the variant changed.
cmake_minimum_required(VERSION 3.25)

function(fail what)
  message(FATAL_ERROR "abi variant ${VARIANT}: ${what}")
endfunction()

# Replaces the first match of regex in a file of the copy; fails when the text is not there (the
# header changed and the variant must be brought up to date).
function(patch_file file regex replacement)
  set(_path ${WORK_DIR}/src/${file})
  file(READ ${_path} _text)
  string(REGEX MATCH "${regex}" _found "${_text}")
  if(NOT _found)
    fail("${file} no longer has text matching '${regex}'")
  endif()
  string(FIND "${_text}" "${_found}" _at)
  string(LENGTH "${_found}" _length)
  string(SUBSTRING "${_text}" 0 ${_at} _head)
  math(EXPR _rest "${_at} + ${_length}")
  string(SUBSTRING "${_text}" ${_rest} -1 _tail)
  string(REGEX REPLACE "${regex}" "${replacement}" _changed "${_found}")
  file(WRITE ${_path} "${_head}${_changed}${_tail}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

# 1. The reference: the ABI of this build.
execute_process(COMMAND ${CMAKE_COMMAND} -DMODE=update -DBUILD_DIR=${BUILD_DIR} -DWORK_DIR=${WORK_DIR}/reference
                        -DBASELINE_DIR=${WORK_DIR}/reference-abi -P ${ABI_SCRIPT}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(_rc)
  fail("recording the ABI of ${BUILD_DIR}:\n${_out}${_err}")
endif()

# 2. The copy: the source tree without build trees and repository data.
file(GLOB _entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/* ${SOURCE_DIR}/.[!.]*)
foreach(_entry IN LISTS _entries)
  if(NOT _entry MATCHES "^(build.*|out|\\.git|\\.cache)$")
    file(COPY ${SOURCE_DIR}/${_entry} DESTINATION ${WORK_DIR}/src)
  endif()
endforeach()

# Each expectation is a regex that the guard's output must match.
if(VARIANT STREQUAL "control")
  set(_expect)
elseif(VARIANT STREQUAL "slot_moved")
  # deleteBTD moves from after getBTD to before createBTD: the slots between change places.
  file(READ ${WORK_DIR}/src/registry/ZelISRAdapter.hpp _text)
  string(REGEX MATCH "    virtual void deleteBTD\\([^;]*\\) = 0;\n" _slot "${_text}")
  if(NOT _slot)
    fail("registry/ZelISRAdapter.hpp has no deleteBTD slot")
  endif()
  string(REPLACE "${_slot}" "" _text "${_text}")
  string(FIND "${_text}" "    virtual void createBTD(" _at)
  if(_at EQUAL -1)
    fail("registry/ZelISRAdapter.hpp has no createBTD slot")
  endif()
  string(SUBSTRING "${_text}" 0 ${_at} _head)
  string(SUBSTRING "${_text}" ${_at} -1 _tail)
  file(WRITE ${WORK_DIR}/src/registry/ZelISRAdapter.hpp "${_head}${_slot}${_tail}")
  set(_expect "libzelisr\\.so\\.[0-9]+: incompatible ABI change"
              "the vtable offset of method virtual void ZelISRAdapter[A-Za-z]*::deleteBTD\\(const ZelWstring&\\) changed")
elseif(VARIANT STREQUAL "member_added")
  # ZelWstring, the string of every signature in both libraries, gains a data member: its size
  # and every layout that holds one change.
  patch_file(platform/ZelWstring.hpp "(\n    std::wstring iText;\n)" "\\1    int iAbiProbe = 0;\n")
  set(_expect "libzelplatform\\.so\\.[0-9]+: (the ABI changed|incompatible ABI change)"
              "libzelisr\\.so\\.[0-9]+: (the ABI changed|incompatible ABI change)"
              "type size changed from [0-9]+ to [0-9]+ \\(in bits\\)\n *1 data member insertion:\n *'int iAbiProbe'")
elseif(VARIANT STREQUAL "export_dropped")
  # ZelShared is no longer exported: its vtable, typeinfo and destructors leave the library.
  patch_file(registry/ZelShared.hpp "class ZEL_ISR_API ZelShared" "class ZelShared")
  set(_expect "libzelisr\\.so\\.[0-9]+: incompatible ABI change" "\\[D\\] _ZTV9ZelShared"
              "\\[D\\] 'method virtual ZelShared::~ZelShared")
else()
  fail("unknown variant")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/src -B ${WORK_DIR}/build -DCMAKE_CXX_COMPILER=${CXX}
                        -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DJAVA_HOME=${JAVA_HOME}
                        -DZELISR_BUILD_TESTS=OFF -DZELISR_BUILD_TOOLS=OFF
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(_rc)
  fail("configure:\n${_out}${_err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(_rc)
  fail("build:\n${_out}${_err}")
endif()

# 3. The guard on the copy.
execute_process(COMMAND ${CMAKE_COMMAND} -DMODE=check -DBUILD_DIR=${WORK_DIR}/build -DWORK_DIR=${WORK_DIR}/check
                        -DBASELINE_DIR=${WORK_DIR}/reference-abi -P ${ABI_SCRIPT}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
set(_report "${_out}${_err}")
message("${_report}")
if(VARIANT STREQUAL "control")
  if(_rc)
    fail("the guard failed on an unchanged copy")
  endif()
  if(NOT _report MATCHES "libzelplatform\\.so\\.[0-9]+: the ABI of" OR NOT _report MATCHES "libzelisr\\.so\\.[0-9]+: the ABI of")
    fail("the guard did not compare both libraries")
  endif()
else()
  if(NOT _rc)
    fail("the guard passed a library that breaks hosts")
  endif()
  if(_report MATCHES "abidiff failed")
    fail("abidiff itself failed")
  endif()
  foreach(_regex IN LISTS _expect)
    if(NOT _report MATCHES "${_regex}")
      fail("the guard's report lacks '${_regex}'")
    endif()
  endforeach()
endif()
message(STATUS "abi variant ${VARIANT}: as expected")
