# Tray menu and the item commands behind it.
target_sources(quillory_portable PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tray_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_commands.cpp
)
if(WIN32)
  target_sources(quillory_windows PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/tray_menu_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_commands_win.cpp
  )
endif()
