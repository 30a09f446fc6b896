# The reference documentation: Doxygen over the public headers that are installed, into
# <build>/docs/html. The docs target builds it; the zelisr_docs test builds it too and fails on
# any Doxygen warning. With ZELISR_BUILD_DOCS on, every build makes it and the install writes it to
# ${CMAKE_INSTALL_DOCDIR}/html (component doc).
option(ZELISR_BUILD_DOCS "Build the HTML reference with every build and install it (component doc)" OFF)
find_package(Doxygen QUIET)

set(ZELISR_DOCS_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/docs)
set(ZELISR_DOCS_INPUT "")
foreach(_dir_and_list IN ITEMS "platform;ZELPLATFORM_HEADERS" "registry;ZELISR_PUBLIC_HEADERS")
  list(GET _dir_and_list 0 _dir)
  list(GET _dir_and_list 1 _list)
  get_directory_property(_headers DIRECTORY ${_dir} DEFINITION ${_list})
  foreach(_header IN LISTS _headers)
    string(APPEND ZELISR_DOCS_INPUT " \"${PROJECT_SOURCE_DIR}/${_dir}/${_header}\"")
  endforeach()
endforeach()
string(APPEND ZELISR_DOCS_INPUT " \"${PROJECT_SOURCE_DIR}/docs/mainpage.md\""
       " \"${PROJECT_SOURCE_DIR}/docs/message-numbers.md\"")

if(NOT DOXYGEN_FOUND)
  if(ZELISR_BUILD_DOCS)
    message(FATAL_ERROR "ZELISR_BUILD_DOCS needs doxygen (scripts/install-deps.sh installs it)")
  endif()
  if(ZELISR_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME zelisr_docs COMMAND ${CMAKE_COMMAND} -E echo "doxygen is missing: scripts/install-deps.sh installs it")
    set_tests_properties(zelisr_docs PROPERTIES LABELS docs FAIL_REGULAR_EXPRESSION "doxygen is missing")
  endif()
  return()
endif()

configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${ZELISR_DOCS_OUTPUT}/Doxyfile @ONLY)
if(ZELISR_BUILD_DOCS)
  set(_zelisr_docs_all ALL)
endif()
add_custom_target(docs ${_zelisr_docs_all} COMMAND ${DOXYGEN_EXECUTABLE} Doxyfile
                  WORKING_DIRECTORY ${ZELISR_DOCS_OUTPUT}
                  COMMENT "Reference documentation in ${ZELISR_DOCS_OUTPUT}/html" VERBATIM)
# The documentation is the same for every platform: a cross build leaves its test to a native one.
if(ZELISR_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME zelisr_docs COMMAND ${DOXYGEN_EXECUTABLE} Doxyfile WORKING_DIRECTORY ${ZELISR_DOCS_OUTPUT})
  set_tests_properties(zelisr_docs PROPERTIES LABELS docs)
endif()
if(ZELISR_BUILD_DOCS)
  install(DIRECTORY ${ZELISR_DOCS_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT doc)
endif()
