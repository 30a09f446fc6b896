# Binary packages with CPack. On Linux, the Debian package zelisr_<version>_amd64.deb: both
# libraries, the public headers, the CMake package config, the pkg-config files, the host program
# and the reference registry jar, under /usr. scripts/package.sh configures a build for it
# (CMAKE_INSTALL_PREFIX=/usr, so that the libraries go to Debian's multiarch directory,
# /usr/lib/<triplet>) and runs cpack -G DEB.
#
# Dependencies: dpkg-shlibdeps reads the libraries and the host program (libc6, libstdc++6,
# libgcc-s1); libjvm belongs to no package that declares shared-library information, so the JDK's
# runtime, openjdk-17-jre-headless, is named here: the libraries load its libjvm, whose directory
# (/usr/lib/jvm/java-17-openjdk-amd64/lib/server) they keep in their run path. Building a host
# against the package takes the JDK's headers (jni.h): openjdk-17-jdk-headless is recommended.
# The package also declares its own shared libraries (shlibs), so that a package built against
# it gets "Depends: zelisr (>= <version>)" from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME zelisr)
set(CPACK_PACKAGE_VENDOR "ZelISR")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The native library that a message-broker runtime loads to reach its integration registry: \
ZelISRAdapter and its in-memory and JVM-backed registries (libzelisr), on the support layer and \
JVM bridge libzelplatform; headers, CMake package config and pkg-config files to build hosts \
against them, the zelisr-host program and the reference registry jar.")
set(CPACK_PACKAGE_CONTACT "ZelISR developers <zelisr-dev@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openjdk-17-jre-headless")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openjdk-17-jdk-headless")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkgconf")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
