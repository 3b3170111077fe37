# Tray icon, its pictures and the status text it shows.
target_sources(quillory_portable PRIVATE ${CMAKE_CURRENT_LIST_DIR}/status_text.cpp ${CMAKE_CURRENT_LIST_DIR}/tray_icon_core.cpp)

if(WIN32)
  include(${PROJECT_SOURCE_DIR}/resources/icon_generator/icons.cmake)
  target_sources(quillory_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tray_icon_win.cpp)
endif()
