# Supported sites and page identification (CBrowser).
target_sources(quillory_portable PRIVATE ${CMAKE_CURRENT_LIST_DIR}/site_identification.cpp)
if(WIN32)
  target_sources(quillory_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/site_identification_win.cpp)
endif()
