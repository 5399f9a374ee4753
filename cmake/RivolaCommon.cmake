# Options every target of ours shares.
add_library(rivola_common INTERFACE)
target_compile_features(rivola_common INTERFACE cxx_std_20)
target_compile_options(rivola_common INTERFACE -Wall -Wextra)
target_compile_definitions(rivola_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_include_directories(rivola_common INTERFACE ${PROJECT_SOURCE_DIR})

# Adds a program of ours: built into the program folder, stamped with the project's FileVersion.
function(rivola_add_program name)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_versionstamp.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/versionstamp.cpp.in ${stamp} @ONLY)
  add_executable(${name} ${ARGN} ${stamp})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${RIVOLA_PROGRAM_DIR}
    BUILD_RPATH "\$ORIGIN"
    BUILD_RPATH_USE_ORIGIN ON
    INSTALL_RPATH "\$ORIGIN")
  target_link_libraries(${name} PRIVATE rivola_common)
endfunction()

# Adds a GoogleTest executable and registers each of its cases with CTest.
function(rivola_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE rivola_common rivola_test_support ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RIVOLA_PROGRAM_DIR=${RIVOLA_PROGRAM_DIR}")
endfunction()
