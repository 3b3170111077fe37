# Shared compile settings for the project's own targets (not for third-party code).
function(quillory_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(WIN32)
    # No __MINGW_USE_VC2005_COMPAT: time_t keeps the runtime's own width (32 bits in the
    # i686 build), because the static libwinpthread is built with it and reads every
    # struct timespec that sleep_for and the timed waits hand it in that width. Our dates
    # use the 64-bit functions explicitly (core/calendar_time); scripts/check_layers.py
    # keeps time_t out of the rest of the program.
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()

if(QUILLORY_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=${QUILLORY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QUILLORY_SANITIZE})
endif()

if(WIN32)
  # Everything statically linked: nothing but system DLLs ships beside the binaries.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Reproducible binaries: the same sources give the same bytes in any folder on any day.
  # No link time in the PE header, and no source or build folder in a file (__FILE__,
  # debug paths): both folders are written as relative names.
  add_link_options(-Wl,--no-insert-timestamp)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
  # Expose only the JSON library's own folder to the cross compiler, never /usr/include.
  set(QUILLORY_JSON_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
  file(MAKE_DIRECTORY ${QUILLORY_JSON_INCLUDE})
  if(NOT EXISTS ${QUILLORY_JSON_INCLUDE}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${QUILLORY_JSON_INCLUDE}/nlohmann SYMBOLIC)
  endif()
else()
  set(QUILLORY_JSON_INCLUDE /usr/include)
endif()
