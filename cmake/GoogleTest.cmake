# GoogleTest from Debian's source package, built with the project's own compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Tests that change the current user's Quillory settings (the service address in the
# registry, the data folder) hold this lock, so they never run at the same time.
set(QUILLORY_USER_SETTINGS_LOCK quillory_user_settings)

# Adds one GoogleTest executable and registers its cases with ctest (under Wine for
# the Windows builds, through the crosscompiling emulator). LABELS takes one label:
# the discovered tests' properties cannot carry lists.
function(quillory_add_test name)
  cmake_parse_arguments(T "USES_USER_SETTINGS" "LABELS" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} GTest::gtest_main GTest::gmock)
  quillory_compile_options(${name})
  set(properties LABELS ${T_LABELS} TIMEOUT 120)
  if(T_USES_USER_SETTINGS)
    list(APPEND properties RESOURCE_LOCK ${QUILLORY_USER_SETTINGS_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()
