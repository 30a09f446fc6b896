# Included by cpack (CPACK_PROJECT_CONFIG_FILE, written by cmake/ZelPackaging.cmake) before it
# builds the Debian packages. Sets the Depends of the packages that hold binaries (the runtime
# libraries and the host program), from the binaries of the build tree, whose run path finds the
# libraries of this build:
# - what dpkg-shlibdeps reads from them. CPack would run it on the staged files, but then writes
#   postinst and postrm scripts that call ldconfig for the library packages, which leave that to
#   dpkg's trigger; and the staged host program does not find the libraries of the other packages;
# - the JDK's runtime when a binary loads libjvm directly (NEEDED libjvm.so): libjvm belongs to no
#   package that declares its shared libraries, so dpkg-shlibdeps cannot name it.
# Each CPACK_DEBIAN_<COMPONENT>_PACKAGE_DEPENDS keeps what was set before, after these.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(_jre openjdk-17-jre-headless)

# _zelisr_deb_needs_jvm(<files> <out>): whether one of the ELF files links libjvm.
function(_zelisr_deb_needs_jvm files out)
  set(${out} OFF PARENT_SCOPE)
  foreach(_file IN LISTS files)
    execute_process(COMMAND ${ZELISR_READELF} -d ${_file} OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _rc)
    if(_rc)
      message(FATAL_ERROR "readelf -d ${_file} failed")
    endif()
    if(_dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libjvm\\.so\\]")
      set(${out} ON PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# _zelisr_deb_shlibdeps(<files> <out>): the Depends dpkg-shlibdeps gives the files.
function(_zelisr_deb_shlibdeps files out)
  # dpkg-shlibdeps wants a debian/control in its working directory; libraries of this build
  # (and libjvm) belong to no installed package: --ignore-missing-info. Their packages are named
  # by the component dependencies.
  file(MAKE_DIRECTORY ${ZELISR_DEB_WORK_DIR}/debian)
  file(TOUCH ${ZELISR_DEB_WORK_DIR}/debian/control)
  set(_args)
  foreach(_file IN LISTS files)
    list(APPEND _args -e${_file})
  endforeach()
  execute_process(COMMAND dpkg-shlibdeps -O --ignore-missing-info ${_args}
                  WORKING_DIRECTORY ${ZELISR_DEB_WORK_DIR}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(_rc OR NOT _out MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps ${files} failed (${_rc}):\n${_out}${_err}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

foreach(_component IN ITEMS LIBZELPLATFORM LIBZELISR HOST)
  set(_files "${ZELISR_DEB_BINARIES_${_component}}")
  if(NOT _files)
    continue()
  endif()
  _zelisr_deb_shlibdeps("${_files}" _depends)
  _zelisr_deb_needs_jvm("${_files}" _jvm)
  if(_jvm)
    list(APPEND _depends ${_jre})
  endif()
  if(CPACK_DEBIAN_${_component}_PACKAGE_DEPENDS)
    list(APPEND _depends "${CPACK_DEBIAN_${_component}_PACKAGE_DEPENDS}")
  endif()
  list(JOIN _depends ", " CPACK_DEBIAN_${_component}_PACKAGE_DEPENDS)
endforeach()
