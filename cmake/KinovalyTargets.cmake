# Helpers that give every folder of src/ its own static library.
#
# A library's headers are reachable only through its own include root, a directory in the
# build tree that holds a link named after the folder (for example include/platform_core/
# platform/core -> src/platform/core). A target therefore sees the headers of exactly the
# libraries it links, so an include against the dependency direction fails to build.

set(KINOVALY_WARNINGS -Wall -Wextra -Wpedantic)

function(kinovaly_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# kinovaly_add_library(<target> <include-prefix> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# <include-prefix> is how dependants name the folder in includes, e.g. platform/core.
function(kinovaly_add_library target prefix)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${prefix} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${prefix})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${prefix} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
  target_compile_options(${target} PRIVATE ${KINOVALY_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# kinovaly_add_executable(<target> SOURCES ... LIBS ...)
function(kinovaly_add_executable target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${KINOVALY_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()
