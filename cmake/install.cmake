# What make install puts under PREFIX (and DESTDIR):
#   bin/menumaker, bin/menulib, bin/menurun
#   lib/libtdms.a                   every layer in one static library
#   include/tdms/<layer>/*.h        the public headers (below), included as
#                                   "engine/menu_model.h"
#   lib/cmake/tdms/                 find_package(tdms) -> target tdms::tdms
#   lib/pkgconfig/tdms.pc           pkg-config --cflags --libs tdms
#   share/man/man1, share/man/man5  the manual pages
# The package files find their tree from where they lie, so a tree installed
# under DESTDIR or moved elsewhere still works.
set(TDMS_VERSION 1.0)

set(tdms_objects "")
foreach(layer IN LISTS TDMS_LAYERS)
  get_target_property(kind tdms_${layer} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    list(APPEND tdms_objects $<TARGET_OBJECTS:tdms_${layer}>)
  endif()
endforeach()
add_library(tdms STATIC ${tdms_objects})
target_include_directories(tdms INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
  $<INSTALL_INTERFACE:include/tdms>)
set_target_properties(tdms PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# The terminal host reads capabilities through the terminfo library.
target_link_libraries(tdms INTERFACE tinfo)

install(TARGETS tdms EXPORT tdmsTargets ARCHIVE DESTINATION lib)
# The public API, what a program that builds, loads and runs menus needs:
# the menu records and their construction calls, the choice loop and its key
# table, the start and stop of the menu screen, the library calls, and the
# types and heap strings they use. Each includes only headers of this list
# (tests/system/install_examples.sh compiles each on its own); the rest of
# the tree stays internal.
set(TDMS_PUBLIC_HEADERS
  util/types.h util/strings.h util/command_keys.h
  effects/window_draw.h
  engine/menu_model.h engine/menu_choice.h engine/menu_screen.h engine/library_io.h)
foreach(header IN LISTS TDMS_PUBLIC_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION include/tdms/${folder})
endforeach()
install(EXPORT tdmsTargets NAMESPACE tdms:: DESTINATION lib/cmake/tdms)

include(CMakePackageConfigHelpers)
file(WRITE ${CMAKE_BINARY_DIR}/tdmsConfig.cmake
  "include(\${CMAKE_CURRENT_LIST_DIR}/tdmsTargets.cmake)\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tdmsConfigVersion.cmake
  VERSION ${TDMS_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tdmsConfig.cmake ${CMAKE_BINARY_DIR}/tdmsConfigVersion.cmake
        DESTINATION lib/cmake/tdms)

file(WRITE ${CMAKE_BINARY_DIR}/tdms.pc
"prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include/tdms

Name: tdms
Description: Tarnwick Dynamic Menu System: menu engine and menu libraries
Version: ${TDMS_VERSION}
Cflags: -std=c++20 -I\${includedir}
Libs: -L\${libdir} -ltdms -ltinfo
")
install(FILES ${CMAKE_BINARY_DIR}/tdms.pc DESTINATION lib/pkgconfig)

set(rest ${TDMS_PROGRAMS})
while(rest)
  list(POP_FRONT rest prog layer entry)
  if(TARGET ${prog})
    install(TARGETS ${prog} RUNTIME DESTINATION bin)
  endif()
endwhile()
install(FILES ${CMAKE_SOURCE_DIR}/man/menumaker.1 ${CMAKE_SOURCE_DIR}/man/menulib.1
              ${CMAKE_SOURCE_DIR}/man/menurun.1 DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/man/menulib.5 DESTINATION share/man/man5)
