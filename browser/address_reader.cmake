# Browser address reader: the portable walk, and the UI Automation client adapter for
# Windows.
target_sources(quillory_portable PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/address_walk.cpp
)

if(WIN32)
  target_sources(quillory_windows PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/address_text_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/com_automation_element_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automation_win.cpp
  )
  target_link_libraries(quillory_windows PUBLIC ole32 oleaut32 uuid)
endif()
