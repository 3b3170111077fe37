# The icon files are generated at build time into the build tree; resource scripts
# that include resources/icons.rc find them through the include path set here.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUILLORY_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icons)
set(QUILLORY_ICON_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/make_icons.py)
set(QUILLORY_ICON_FILES ${QUILLORY_ICON_DIR}/application.ico ${QUILLORY_ICON_DIR}/tray_frame.ico)
foreach(n RANGE 15)
  string(LENGTH "${n}" digits)
  if(digits EQUAL 1)
    set(n "0${n}")
  endif()
  list(APPEND QUILLORY_ICON_FILES ${QUILLORY_ICON_DIR}/tray_number_${n}.ico)
endforeach()

add_custom_command(
  OUTPUT ${QUILLORY_ICON_FILES}
  COMMAND ${Python3_EXECUTABLE} ${QUILLORY_ICON_GENERATOR} ${QUILLORY_ICON_DIR}
  DEPENDS ${QUILLORY_ICON_GENERATOR}
  COMMENT "Generating the program's icons"
  VERBATIM)
add_custom_target(quillory_icons DEPENDS ${QUILLORY_ICON_FILES})
# Seen by the other folders that compile resource scripts with the icons.
set(QUILLORY_ICON_DIR ${QUILLORY_ICON_DIR} CACHE INTERNAL "")
set(QUILLORY_ICON_FILES ${QUILLORY_ICON_FILES} CACHE INTERNAL "")

# Lets `target` compile `rc_source` (which includes resources/icons.rc) with the icons.
function(quillory_use_icons target rc_source)
  add_dependencies(${target} quillory_icons)
  target_include_directories(${target} PRIVATE ${QUILLORY_ICON_DIR} ${PROJECT_SOURCE_DIR}/resources)
  set_property(SOURCE ${rc_source} APPEND PROPERTY OBJECT_DEPENDS
    ${QUILLORY_ICON_FILES} ${PROJECT_SOURCE_DIR}/resources/icons.rc ${PROJECT_SOURCE_DIR}/resources/icon_ids.h)
endfunction()
