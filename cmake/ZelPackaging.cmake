# Binary packages with CPack. On Linux, Debian packages, one per install component, named as
# Debian names them (scripts/package.sh configures a build for /usr, so that the libraries go to
# Debian's multiarch directory, /usr/lib/<triplet>, and runs cpack -G DEB):
#
#   component        package            holds
#   libzelplatform   libzelplatform1    libzelplatform.so.1 (support layer and JVM bridge)
#   libzelisr        libzelisr1         libzelisr.so.1 (the registry adapter)
#   dev              libzelisr-dev      headers, .so links, CMake package config, pkg-config files
#   host             zelisr-host        the host program and its manual page
#   java             zelisr-reference   the reference registry jar (/usr/share/zelisr)
#   doc              zelisr-doc         README.md and CHANGELOG.md
#
# Every package carries /usr/share/doc/<package>/copyright (cmake/debian/copyright, DEP-5) and
# changelog.gz (cmake/debian/changelog: the packages are native, their version is the project's),
# installed only with their component (EXCLUDE_FROM_ALL): a plain install leaves them out. lintian
# finds nothing to warn of in them, so they ship no lintian overrides.
#
# The runtime packages declare their shared libraries (shlibs: "libzelisr 1 libzelisr1 (>= 1.0.0)")
# and have the loader's cache rebuilt by dpkg's ldconfig trigger (triggers: activate-noawait
# ldconfig), without maintainer scripts. CPack writes postinst and postrm scripts that call
# ldconfig whenever it reads the libraries itself (dpkg-shlibdeps, shlibs), so that is done here:
# shlibs is written below, and the Depends of the packages with binaries come from dpkg-shlibdeps,
# run on the built binaries when cpack starts (cmake/ZelDebDepends.cmake, the CPack project
# config), with the component dependencies (libzelisr1 on libzelplatform1 of the same version...).
# A package whose binaries load libjvm directly also depends on the JDK's runtime there; a
# library that finds the JVM at run time needs none.
set(CPACK_PACKAGE_NAME zelisr)
set(CPACK_PACKAGE_VENDOR "ZelISR")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "ZelISR developers <zelisr-dev@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENTS_ALL libzelplatform libzelisr dev host java doc)

set(_zelisr_deb_dir ${PROJECT_SOURCE_DIR}/cmake/debian)
set(_zelisr_deb_build ${PROJECT_BINARY_DIR}/zelisr-deb)
set(_zelisr_description_tail
    "The integration registry adapter is the native library a message-broker\n\
runtime loads to reach its integration registry: one process-wide adapter,\n\
ZelISRAdapter::isrAdapter(), with operations on policies, business\n\
transaction definitions, integration services, repository settings,\n\
migration and message flows, on an in-memory registry or on the Java\n\
registry classes of the same process, reached through JNI.")

# _zelisr_deb_component(<component> <package> <section> <architecture> <summary> <text>)
function(_zelisr_deb_component component package section architecture summary text)
  string(TOUPPER ${component} _c)
  set(CPACK_DEBIAN_${_c}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${_c}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  if(architecture)
    set(CPACK_DEBIAN_${_c}_PACKAGE_ARCHITECTURE ${architecture} PARENT_SCOPE)
  endif()
  set(CPACK_COMPONENT_${_c}_DESCRIPTION "${summary}\n${text}\n\n${_zelisr_description_tail}"
      PARENT_SCOPE)

  # The files Debian wants in every package.
  set(_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${_zelisr_deb_dir}/copyright ${_zelisr_deb_build}/changelog.gz DESTINATION ${_doc}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# _zelisr_deb_runtime_library(<component> <target>): shlibs and the ldconfig trigger.
function(_zelisr_deb_runtime_library component target)
  string(TOUPPER ${component} _c)
  set(_dir ${_zelisr_deb_build}/${component})
  file(WRITE ${_dir}/shlibs "${component} ${PROJECT_VERSION_MAJOR} ${component}${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
  file(COPY_FILE ${_zelisr_deb_dir}/triggers ${_dir}/triggers)
  set(CPACK_DEBIAN_${_c}_PACKAGE_CONTROL_EXTRA "${_dir}/shlibs;${_dir}/triggers" PARENT_SCOPE)
  set(CPACK_DEBIAN_${_c}_PACKAGE_SHLIBDEPS OFF PARENT_SCOPE)
  set(CPACK_DEBIAN_${_c}_PACKAGE_GENERATE_SHLIBS OFF PARENT_SCOPE)
endfunction()

_zelisr_deb_component(libzelplatform libzelplatform1 libs "" "support layer and JVM bridge of the integration registry adapter"
  "This package holds libzelplatform, on which the adapter is built: wide\n\
strings and their UTF-16 conversions, trace records and sinks, the native\n\
exceptions with their message numbers, the start parameters, and the\n\
bridge to the JVM of the process.")
_zelisr_deb_runtime_library(libzelplatform zelplatform)
_zelisr_deb_component(libzelisr libzelisr1 libs "" "integration registry adapter library"
  "This package holds libzelisr, the adapter and its in-memory and JVM-backed\n\
registries.")
_zelisr_deb_runtime_library(libzelisr zelisr)
_zelisr_deb_component(dev libzelisr-dev libdevel "" "integration registry adapter library - development files"
  "This package holds what building a host against the libraries takes: the\n\
public headers, the .so links, the CMake package (find_package(ZelISR))\n\
and the pkg-config files (zelisr, zelplatform). The headers include\n\
<jni.h>, which the JDK provides.")
# The public headers include <jni.h>; the CMake package and the pkg-config files name this JDK.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "openjdk-17-jdk-headless")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "pkgconf")
_zelisr_deb_component(host zelisr-host utils "" "command-line host of the integration registry adapter"
  "zelisr-host stands where a broker stands: it obtains the adapter and runs\n\
registry commands from a script or standard input, on the in-memory\n\
registry or on a JVM it starts in its own process, with the reference\n\
registry jar as its default class path.")
set(CPACK_DEBIAN_HOST_PACKAGE_RECOMMENDS "openjdk-17-jre-headless, zelisr-reference (= ${PROJECT_VERSION})")
_zelisr_deb_component(java zelisr-reference java all "reference registry of the integration registry adapter"
  "This package holds zelisr-reference.jar, a reference implementation of the\n\
Java registry classes that the JVM-backed registry calls: the class path\n\
of zelisr-host's JVM by default.")
_zelisr_deb_component(doc zelisr-doc doc all "integration registry adapter - documentation"
  "This package holds the HTML reference of the public headers (every\n\
operation with its arguments, results, failures and thread rules), the\n\
README (building, embedding, the JVM-backed registry, threads, tracing,\n\
message numbers, packaging) and the changelog.")
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zelisr-doc COMPONENT doc EXCLUDE_FROM_ALL)

# The Debian changelog, compressed as Debian wants it (gzip -9n: no name, no time stamp).
add_custom_command(OUTPUT ${_zelisr_deb_build}/changelog.gz
                   COMMAND sh -c "gzip -9nc '${_zelisr_deb_dir}/changelog' > '${_zelisr_deb_build}/changelog.gz'"
                   DEPENDS ${_zelisr_deb_dir}/changelog VERBATIM)
add_custom_target(zelisr_deb_changelog ALL DEPENDS ${_zelisr_deb_build}/changelog.gz)

# Dependencies that dpkg-shlibdeps cannot see, and those of the runtime libraries: at cpack time.
file(GENERATE OUTPUT ${_zelisr_deb_build}/CPackProjectConfig.cmake CONTENT
"# Generated by cmake/ZelPackaging.cmake: the binaries of each package, for cmake/ZelDebDepends.cmake.
set(ZELISR_DEB_BINARIES_LIBZELPLATFORM [[$<TARGET_FILE:zelplatform>]])
set(ZELISR_DEB_BINARIES_LIBZELISR [[$<TARGET_FILE:zelisr>]])
set(ZELISR_DEB_BINARIES_HOST [[$<$<TARGET_EXISTS:zelisr-host>:$<TARGET_FILE:zelisr-host>>]])
set(ZELISR_DEB_WORK_DIR [[${_zelisr_deb_build}/shlibdeps]])
set(ZELISR_READELF [[${CMAKE_READELF}]])
# Each component's description starts with its own summary: CPack would put the project's first.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
include([[${PROJECT_SOURCE_DIR}/cmake/ZelDebDepends.cmake]])
")
set(CPACK_PROJECT_CONFIG_FILE ${_zelisr_deb_build}/CPackProjectConfig.cmake)

include(CPack)

cpack_add_component(libzelplatform)
cpack_add_component(libzelisr DEPENDS libzelplatform)
cpack_add_component(dev DEPENDS libzelisr libzelplatform)
cpack_add_component(host DEPENDS libzelisr libzelplatform)
cpack_add_component(java)
cpack_add_component(doc)
