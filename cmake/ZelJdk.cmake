# The JDK: JNI::JNI (jni.h; no JVM is linked), javac and jar for UseJava, and
# ZELISR_BUILD_JAVA_HOME, the JDK that the installed package offers to hosts (and the JVM
# launcher's last choice of a JVM). Included by the top-level CMakeLists.txt.
#
# The JDK is the one that JAVA_HOME names (a CMake or environment variable), else OpenJDK 17
# where Debian installs it. That default is set in this project's scope only.
#
# Built inside a host's build (add_subdirectory, FetchContent), the results of the search stay in
# this project too: the cache entries that FindJNI and FindJava create here become variables of
# this directory, so that a search of the host's own, before or after, finds what the host's own
# JAVA_HOME says and not what this project found. Entries the host had already made are used and
# left as they are.
if(NOT PROJECT_IS_TOP_LEVEL)
  get_cmake_property(_zelisr_cache_before CACHE_VARIABLES)
endif()

if(NOT DEFINED JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64)
endif()
if(WIN32)
  # Windows x86-64 (cross-compiled with cmake/toolchains/x86_64-w64-mingw32.cmake): the host JDK's
  # jni.h with the project's jni_md.h, as JNI::JNI.
  include(${CMAKE_CURRENT_LIST_DIR}/ZelWindowsJni.cmake)
else()
  find_package(JNI REQUIRED COMPONENTS JVM)
  get_filename_component(ZELISR_BUILD_JAVA_HOME "${JAVA_INCLUDE_PATH}" DIRECTORY)
endif()
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)

if(NOT PROJECT_IS_TOP_LEVEL)
  get_cmake_property(_zelisr_cache_after CACHE_VARIABLES)
  foreach(_zelisr_var IN LISTS _zelisr_cache_after)
    if(_zelisr_var MATCHES "^(JAVA_|Java_|JNI_)" AND NOT _zelisr_var IN_LIST _zelisr_cache_before)
      set(${_zelisr_var} "${${_zelisr_var}}")
      unset(${_zelisr_var} CACHE)
    endif()
  endforeach()
  unset(_zelisr_cache_before)
  unset(_zelisr_cache_after)
endif()
