quillory_add_test(sites_unit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/site_identification_test.cpp
  LIBRARIES quillory_portable
  LABELS unit)
