# The Windows x86-64 build (cross-compiled with cmake/toolchains/x86_64-w64-mingw32.cmake).
# Included by the top level under if(WIN32) in place of find_package(JNI). It provides:
#   JNI::JNI        jni.h of the host JDK (platform-neutral) with platform/win/jni_md.h, which
#                   comes first so that jni.h includes it and not the JDK's Linux one
# No JVM is linked: zelplatform.dll takes JNI_GetCreatedJavaVMs from the jvm.dll the host loaded
# (GetModuleHandle, GetProcAddress), and the JVM launcher loads jvm.dll itself (LoadLibrary).
# When the tests or the host program are built:
#   GoogleTest           built for Windows from Debian's sources (/usr/src/googletest), found by
#                        find_package(GTest) as on Linux
#   the emulator         CMAKE_CROSSCOMPILING_EMULATOR becomes <build>/zelisr-wine, which runs a
#                        program under Wine with this tree's DLLs and the MinGW runtime on
#                        WINEPATH; test discovery happens when ctest runs (PRE_TEST), not at build
#   zelisr_windows_exports, zelplatform_windows_exports
#                        CTest tests: the exported classes are in the DLLs' export tables, and
#                        neither DLL imports anything from jvm.dll
#
# The same file checks an export table when run as a script:
#   cmake -DZELISR_CHECK_DLL=<dll> -DZELISR_OBJDUMP=<objdump> -DZELISR_CHECK_NAMES=<regex;...>
#         [-DZELISR_CHECK_IMPORTS=<regex;...>] [-DZELISR_CHECK_NO_IMPORTS=<regex;...>]
#         -P ZelWindowsJni.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: the export-table check.
  execute_process(COMMAND ${ZELISR_OBJDUMP} -p ${ZELISR_CHECK_DLL} OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${ZELISR_OBJDUMP} -p ${ZELISR_CHECK_DLL} failed: ${_rc}")
  endif()
  # The names of the export table follow the "[Ordinal/Name Pointer] Table" heading; the import
  # tables stand before the export tables.
  string(FIND "${_dump}" "[Ordinal/Name Pointer] Table" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${ZELISR_CHECK_DLL} has no export table")
  endif()
  string(SUBSTRING "${_dump}" ${_at} -1 _exports)
  string(SUBSTRING "${_dump}" 0 ${_at} _imports)
  get_filename_component(_dll ${ZELISR_CHECK_DLL} NAME)
  set(_missing)
  foreach(_name IN LISTS ZELISR_CHECK_NAMES)
    # A trailing $ asks for the whole name, else the name is a prefix.
    if(_name MATCHES "\\$$")
      string(REGEX REPLACE "\\$$" "" _name "${_name}")
      string(REGEX MATCH "\\] (${_name})\n" _line "${_exports}")
    else()
      string(REGEX MATCH "\\] (${_name}[^\n]*)" _line "${_exports}")
    endif()
    if(_line)
      message(STATUS "${_dll} exports ${CMAKE_MATCH_1}")
    else()
      list(APPEND _missing "export ${_name}")
    endif()
  endforeach()
  foreach(_name IN LISTS ZELISR_CHECK_IMPORTS)
    if(_imports MATCHES "${_name}")
      message(STATUS "${_dll} imports ${_name}")
    else()
      list(APPEND _missing "import ${_name}")
    endif()
  endforeach()
  foreach(_name IN LISTS ZELISR_CHECK_NO_IMPORTS)
    if(_imports MATCHES "${_name}")
      list(APPEND _missing "no import ${_name} (it has one)")
    else()
      message(STATUS "${_dll} does not import ${_name}")
    endif()
  endforeach()
  if(_missing)
    list(JOIN _missing "\n  " _missing)
    message(FATAL_ERROR "${_dll} lacks:\n  ${_missing}")
  endif()
  return()
endif()

if(NOT WIN32 OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(FATAL_ERROR "ZelWindowsJni.cmake is for Windows x86-64 builds")
endif()

# The DLLs are zelplatform.dll and zelisr.dll (MinGW's default would be libzelplatform.dll); their
# import libraries keep MinGW's names, libzelplatform.dll.a and libzelisr.dll.a.
set(CMAKE_SHARED_LIBRARY_PREFIX "")

set(ZELISR_WIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/win)
get_filename_component(ZELISR_WIN_DIR ${ZELISR_WIN_DIR} ABSOLUTE)

# --- JNI headers: the host JDK's jni.h, this project's jni_md.h -------------------------------
set(_zelisr_jdk_hints)
foreach(_home IN ITEMS "${JAVA_HOME}" "$ENV{JAVA_HOME}" /usr/lib/jvm/java-17-openjdk-amd64 /usr/lib/jvm/default-java)
  if(_home)
    list(APPEND _zelisr_jdk_hints ${_home}/include)
  endif()
endforeach()
find_path(ZELISR_JNI_H_DIR jni.h HINTS ${_zelisr_jdk_hints} NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT ZELISR_JNI_H_DIR)
  message(FATAL_ERROR "jni.h not found in ${_zelisr_jdk_hints}: install openjdk-17-jdk-headless or set JAVA_HOME")
endif()
# jni.h includes "jni_md.h", which is looked for first beside jni.h: the JDK's include/ must not
# have one of its own (its Linux one is in include/linux/, which this build never adds).
if(EXISTS ${ZELISR_JNI_H_DIR}/jni_md.h)
  message(FATAL_ERROR "${ZELISR_JNI_H_DIR} has a jni_md.h beside jni.h, which would shadow platform/win/jni_md.h")
endif()

add_library(JNI::JNI INTERFACE IMPORTED)
set_target_properties(JNI::JNI PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ZELISR_WIN_DIR};${ZELISR_JNI_H_DIR}")

# What find_package(JNI) would have set (no JVM library: none is linked).
set(JNI_FOUND TRUE)
set(JNI_INCLUDE_DIRS ${ZELISR_WIN_DIR} ${ZELISR_JNI_H_DIR})
set(JNI_LIBRARIES)

# The MinGW runtime DLLs as the compiler finds them.
set(ZELISR_MINGW_RUNTIME_DIRS)
set(ZELISR_MINGW_RUNTIME_DLLS)
foreach(_dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll} OUTPUT_VARIABLE _path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not find ${_dll}")
  endif()
  get_filename_component(_path "${_path}" REALPATH)
  list(APPEND ZELISR_MINGW_RUNTIME_DLLS ${_path})
  get_filename_component(_dir "${_path}" DIRECTORY)
  list(APPEND ZELISR_MINGW_RUNTIME_DIRS ${_dir})
endforeach()
list(REMOVE_DUPLICATES ZELISR_MINGW_RUNTIME_DIRS)

# --- The installed package -------------------------------------------------------------------
# A Windows host builds against the installed package alone: it brings jni.h (the platform-neutral
# header of the JDK this build used) with this project's jni_md.h in include/zelisr/jni, which
# ZelISRConfig.cmake makes JNI::JNI. The MinGW runtime DLLs that zelplatform.dll and zelisr.dll
# load go beside them in bin/. jvm.dll is the JVM's own: the host (or the JVM launcher) loads it.
install(FILES ${ZELISR_JNI_H_DIR}/jni.h ${ZELISR_WIN_DIR}/jni_md.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelisr/jni)
install(FILES ${ZELISR_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT ZELISR_BUILD_TESTS AND NOT ZELISR_BUILD_TOOLS)
  return()
endif()

# --- Running programs under Wine --------------------------------------------------------------
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(ZELISR_WINE ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(GET ZELISR_WINE 0 _zelisr_wine_program)
  get_filename_component(_zelisr_wine_dir ${_zelisr_wine_program} DIRECTORY)
  find_program(ZELISR_WINESERVER NAMES wineserver HINTS ${_zelisr_wine_dir} /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  # Wine takes Windows paths on WINEPATH; Z: is the host's root.
  set(_zelisr_winepath "")
  foreach(_dir IN ITEMS "$<TARGET_FILE_DIR:zelplatform>" "$<TARGET_FILE_DIR:zelisr>" ${ZELISR_MINGW_RUNTIME_DIRS})
    string(APPEND _zelisr_winepath "Z:${_dir};")
  endforeach()
  list(JOIN ZELISR_WINE " " _zelisr_wine_command)
  set(ZELISR_WINE_RUNNER ${PROJECT_BINARY_DIR}/zelisr-wine)
  file(GENERATE OUTPUT ${ZELISR_WINE_RUNNER} CONTENT "#!/bin/sh
# Generated by cmake/ZelWindowsJni.cmake: runs a Windows program of this build tree under Wine.
# WINEPREFIX defaults to one prefix per user in the temporary directory, made once, under a lock
# (ctest -j starts several programs at once).
: \"\${WINEDEBUG:=-all}\"
: \"\${WINEPREFIX:=\${TMPDIR:-/tmp}/zelisr-wine-$(id -u)}\"
WINEPATH=\"${_zelisr_winepath}\${WINEPATH:-}\"
export WINEDEBUG WINEPREFIX WINEPATH
if [ ! -f \"$WINEPREFIX/.zelisr-ready\" ]; then
  mkdir -p \"$WINEPREFIX\"
  flock \"$WINEPREFIX/.zelisr-lock\" sh -c '[ -f \"$WINEPREFIX/.zelisr-ready\" ] ||
    { ${_zelisr_wine_command} wineboot --init && ${ZELISR_WINESERVER} -w && touch \"$WINEPREFIX/.zelisr-ready\"; }' \\
    >/dev/null 2>&1 || { echo \"zelisr-wine: cannot make the Wine prefix $WINEPREFIX\" >&2; exit 125; }
fi
exec ${_zelisr_wine_command} \"$@\"
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELISR_WINE_RUNNER})
  # List the GoogleTest cases when ctest runs, so that building needs no Wine (POST_BUILD, given
  # on the command line, works too: then each test program runs under Wine once it is linked).
  if(NOT DEFINED CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE)
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  endif()
endif()

# --- GoogleTest for Windows, from Debian's sources (package googletest) ------------------------
if(ZELISR_BUILD_TESTS)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "/usr/src/googletest not found: install googletest")
  endif()
  include(FetchContent)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  FetchContent_Declare(GTest SOURCE_DIR /usr/src/googletest OVERRIDE_FIND_PACKAGE)
  FetchContent_MakeAvailable(GTest)
  # The same target names as GoogleTest's installed package.
  foreach(_lib IN ITEMS gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_lib})
      add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
  endforeach()
endif()

# --- The export tables ------------------------------------------------------------------------
# Itanium-mangled names (MinGW's C++ ABI): "_ZN<length><class>" starts every member, and
# "_ZTV<length><class>" names the vtable of a class with virtual functions. An item is
# "vtable <class>", "member <class>" (any member) or "member <class>::<name> <rest>", where rest
# is the mangled tail of the name; a trailing $ asks for the whole name.
function(_zelisr_mangled out)
  set(_names)
  foreach(_item IN LISTS ARGN)
    if(_item MATCHES "^(vtable|member) ([A-Za-z_0-9]+)(::([A-Za-z_0-9]+)( (.*))?)?$")
      string(LENGTH "${CMAKE_MATCH_2}" _n)
      if(CMAKE_MATCH_1 STREQUAL "vtable")
        list(APPEND _names "_ZTV${_n}${CMAKE_MATCH_2}$")
      elseif(CMAKE_MATCH_4)
        string(LENGTH "${CMAKE_MATCH_4}" _m)
        list(APPEND _names "_ZN${_n}${CMAKE_MATCH_2}${_m}${CMAKE_MATCH_4}${CMAKE_MATCH_6}")
      else()
        list(APPEND _names "_ZN${_n}${CMAKE_MATCH_2}")
      endif()
    else()
      message(FATAL_ERROR "bad export item: ${_item}")
    endif()
  endforeach()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

function(_zelisr_windows_export_test)
  if(NOT ZELISR_BUILD_TESTS)
    return()
  endif()
  if(NOT ZELISR_MINGW_OBJDUMP)
    find_program(ZELISR_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
  endif()
  # The exported classes of zelisr.dll: both isrAdapter functions, iISRAdapter, and members and
  # vtables of the adapter, its two implementations, the service record and the shared count.
  _zelisr_mangled(_isr "member ZelISRAdapter::isrAdapter ERK10ZelWstring$" "member ZelISRAdapter::isrAdapter Ev$"
                       "member ZelISRAdapter::iISRAdapter E$" "vtable ZelISRAdapter"
                       "member ZelISRAdapterStub::reset Ev$" "vtable ZelISRAdapterStub"
                       "member ZelISRAdapterImpl" "vtable ZelISRAdapterImpl"
                       "member ZelISRService" "vtable ZelISRService" "member ZelShared" "vtable ZelShared")
  # zelplatform.dll: the bridge classes; it finds the loaded jvm.dll at run time (GetModuleHandle)
  # and imports nothing from it.
  _zelisr_mangled(_platform "member ZelWstring" "member ZelJVM::getEnvironment Ev$" "member ZelJniManager"
                            "vtable ZelJniManager" "member ZelJniReturn" "member ZelJNI")
  set(_platform_imports "GetModuleHandleW" "GetProcAddress")
  set(_no_jvm_imports "DLL Name: jvm.dll" "JNI_GetCreatedJavaVMs" "JNI_CreateJavaVM")
  # Its DllMain turns off thread notifications.
  set(_isr_imports "DisableThreadLibraryCalls")
  add_test(NAME zelisr_windows_exports
           COMMAND ${CMAKE_COMMAND} -DZELISR_OBJDUMP=${ZELISR_MINGW_OBJDUMP} -DZELISR_CHECK_DLL=$<TARGET_FILE:zelisr>
                   "-DZELISR_CHECK_NAMES=${_isr}" "-DZELISR_CHECK_IMPORTS=${_isr_imports}"
                   "-DZELISR_CHECK_NO_IMPORTS=${_no_jvm_imports}" -P ${ZELISR_WINDOWS_JNI_FILE})
  add_test(NAME zelplatform_windows_exports
           COMMAND ${CMAKE_COMMAND} -DZELISR_OBJDUMP=${ZELISR_MINGW_OBJDUMP} -DZELISR_CHECK_DLL=$<TARGET_FILE:zelplatform>
                   "-DZELISR_CHECK_NAMES=${_platform}" "-DZELISR_CHECK_IMPORTS=${_platform_imports}"
                   "-DZELISR_CHECK_NO_IMPORTS=${_no_jvm_imports}" -P ${ZELISR_WINDOWS_JNI_FILE})
endfunction()
set(ZELISR_WINDOWS_JNI_FILE ${CMAKE_CURRENT_LIST_FILE})
# After the top level has enabled testing and defined the libraries.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zelisr_windows_export_test)
