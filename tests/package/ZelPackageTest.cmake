# Installs the build into a fresh prefix, checks that the installed libraries and host program
# link no JVM (ZelNoJvmCheck.cmake), builds a host project against the installed package
# (find_package(ZelISR CONFIG REQUIRED)) and runs it on both registries, with the reference jar
# that the package config names (ZelISR_REFERENCE_JAR).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DCXX=... -DCXX_FLAGS=... -DREADELF=...
#         -DJDK_HOME=... -P ZelPackageTest.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
  message(FATAL_ERROR "package test failed: install: ${status}")
endif()
if(READELF)
  file(GLOB installed "${WORK_DIR}/prefix/lib*/libzel*.so.*.*" "${WORK_DIR}/prefix/lib*/*/libzel*.so.*.*"
       "${WORK_DIR}/prefix/bin/zelisr-host")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DREADELF=${READELF} "-DFILES=${installed}" -DJDK_HOME=${JDK_HOME}
                          -P "${CMAKE_CURRENT_LIST_DIR}/ZelNoJvmCheck.cmake"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(status OR NOT installed)
    message(FATAL_ERROR "package test failed: the installed files (${installed}) link a JVM")
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/consumer"
                        "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix" "-DCMAKE_CXX_COMPILER=${CXX}"
                        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status)
  message(FATAL_ERROR "package test failed: configure:\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status)
  message(FATAL_ERROR "package test failed: build:\n${out}${err}")
endif()
file(READ "${WORK_DIR}/consumer/reference-jar.txt" jar)
if(NOT EXISTS "${jar}" OR NOT jar MATCHES "^${WORK_DIR}/prefix/")
  message(FATAL_ERROR "package test failed: ZelISR_REFERENCE_JAR is '${jar}', not the prefix's jar")
endif()
execute_process(COMMAND "${WORK_DIR}/consumer/consumer" "${jar}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
message("${out}${err}")
if(status)
  message(FATAL_ERROR "package test failed: run: ${status}")
endif()
