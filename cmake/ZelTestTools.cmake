# The tools the tests need beyond the compiler and the JDK. Included by the top-level
# CMakeLists.txt after the options, it turns a test group off when a tool it needs is missing, with
# a message saying what is left out and how to get it (scripts/install-deps.sh --dev). With
# ZELISR_REQUIRE_TEST_TOOLS (the ci, asan, tsan and clang presets: the README's test command and
# CI) a missing tool is a configure error instead, so that no test is left out unnoticed.
#
#   GoogleTest            every test suite (ZELISR_BUILD_TESTS)
#   abigail-tools         the ABI guard: abidw, abidiff
#   dpkg-dev, file        the Debian package: dpkg-deb, dpkg-shlibdeps (cpack -G DEB), file
#   pkgconf, make, meson, ninja-build
#                         the package's pkg-config files, read by make and Meson hosts
#   lintian               Debian's checks of the packages
# (ZELISR_PACKAGE_TESTS). The programs are looked up on PATH and in the system's program
# directories; each is kept as ZELISR_<name>_PROGRAM for the tests that run it.

# _zelisr_tools_missing(<what> <hint> <missing...>): a configure error under
# ZELISR_REQUIRE_TEST_TOOLS, else a message that <what> is left out.
function(_zelisr_tools_missing what hint)
  list(JOIN ARGN ", " _missing)
  if(ZELISR_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${what}: ${_missing} not found (${hint})")
  endif()
  message(NOTICE "${what} left out: ${_missing} not found (${hint})")
endfunction()

if(ZELISR_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    _zelisr_tools_missing("The tests" "scripts/install-deps.sh --dev installs it" GoogleTest)
    set(ZELISR_BUILD_TESTS OFF)
    set(ZELISR_PACKAGE_TESTS OFF)
  endif()
endif()

if(ZELISR_PACKAGE_TESTS)
  set(_zelisr_missing)
  foreach(_tool IN ITEMS abidw abidiff dpkg-deb dpkg-shlibdeps file pkg-config make meson ninja lintian)
    find_program(ZELISR_${_tool}_PROGRAM ${_tool})
    if(NOT ZELISR_${_tool}_PROGRAM)
      list(APPEND _zelisr_missing ${_tool})
    endif()
  endforeach()
  if(_zelisr_missing)
    _zelisr_tools_missing("The packaging tests (ABI guard, Debian packages, pkg-config, subproject)"
                          "scripts/install-deps.sh --dev installs them" ${_zelisr_missing})
    set(ZELISR_PACKAGE_TESTS OFF)
  endif()
  unset(_zelisr_missing)
endif()
