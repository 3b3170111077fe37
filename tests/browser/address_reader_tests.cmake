quillory_add_test(address_reader_unit_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/address_fake_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/address_walk_test.cpp
  LIBRARIES quillory_portable
  LABELS unit)

if(WIN32)
  quillory_add_test(address_reader_windows_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/automation_fake_uia_win.cpp
      ${CMAKE_CURRENT_LIST_DIR}/automation_com_win_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/address_text_win_test.cpp
    LIBRARIES quillory_windows ole32 oleaut32 uuid
    LABELS windows)
endif()
