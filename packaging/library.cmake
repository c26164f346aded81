# The library for C++ programs (install component dev): the value API's headers, one static
# archive librectfit.a, a CMake package (find_package(rectfit) gives rectfit::rectfit) and a
# pkg-config file. One archive rather than the layers' own archives, so that a user links one
# name in any order and the layers' names (rectfit_core, ...) stay the project's own to change.

# The project's static libraries that rectfit_api stands on, rectfit_api first; the imported
# targets they link are returned apart.
function(rectfit_library_parts target parts_var imported_var)
  set(parts ${${parts_var}})
  set(imported ${${imported_var}})
  list(APPEND parts ${target})
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link ${links})
    # A static library's private links reach its users as $<LINK_ONLY:...>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" link "${link}")
    if(NOT TARGET ${link} OR link IN_LIST parts)
      continue()
    endif()
    get_target_property(kind ${link} TYPE)
    get_target_property(outside ${link} IMPORTED)
    if(outside)
      list(APPEND imported ${link})
    elseif(kind STREQUAL "STATIC_LIBRARY")
      rectfit_library_parts(${link} parts imported)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES imported)
  set(${parts_var} ${parts} PARENT_SCOPE)
  set(${imported_var} ${imported} PARENT_SCOPE)
endfunction()

# Every header that rectfit/rectfit.h includes from the project, itself included, directly or
# through another: the installed tree holds exactly these, so that the headers installed resolve
# the same way as in the tree. Generated headers (core/version.h) are found in the build folder.
function(rectfit_public_headers first out_var)
  set(pending ${first})
  set(headers)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST headers)
      continue()
    endif()
    list(APPEND headers ${header})
    if(EXISTS ${PROJECT_SOURCE_DIR}/lib/${header})
      set(path ${PROJECT_SOURCE_DIR}/lib/${header})
    elseif(EXISTS ${PROJECT_BINARY_DIR}/generated/${header})
      set(path ${PROJECT_BINARY_DIR}/generated/${header})
    else()
      message(FATAL_ERROR "${header}, included by the library's headers, is not in the tree")
    endif()
    # The list is made again when one of the headers changes its includes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} includes REGEX "^#include \"[^\"]+\"")
    foreach(include ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" included "${include}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  list(SORT headers)
  set(${out_var} ${headers} PARENT_SCOPE)
endfunction()

set(parts)
set(imported)
rectfit_library_parts(rectfit_api parts imported)
# What an installed user links besides the archive. nlohmann-json is compiled in from its headers
# and needs nothing at link time; any other imported link must first be given a way to be found.
set(header_only nlohmann_json::nlohmann_json)
foreach(link ${imported})
  if(NOT link IN_LIST header_only AND NOT link STREQUAL "Threads::Threads")
    message(FATAL_ERROR "librectfit.a would need ${link}: tell rectfitConfig.cmake and rectfit.pc")
  endif()
endforeach()

add_library(rectfit_library STATIC)
foreach(part ${parts})
  target_sources(rectfit_library PRIVATE $<TARGET_OBJECTS:${part}>)
endforeach()
# Linkable into a shared object (a plugin, a Python module) as well as into a program.
set_target_properties(${parts} PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(RECTFIT_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/rectfit)
find_package(Threads REQUIRED)
target_link_libraries(rectfit_library INTERFACE Threads::Threads)
# The headers use C++20 (defaulted comparisons, among others).
target_compile_features(rectfit_library INTERFACE cxx_std_20)
target_include_directories(rectfit_library INTERFACE $<INSTALL_INTERFACE:${RECTFIT_INCLUDEDIR}>)
set_target_properties(
  rectfit_library
  PROPERTIES OUTPUT_NAME rectfit
             EXPORT_NAME rectfit
             LINKER_LANGUAGE CXX
             ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

rectfit_public_headers(rectfit/rectfit.h public_headers)
foreach(header ${public_headers})
  get_filename_component(folder ${header} DIRECTORY)
  if(EXISTS ${PROJECT_SOURCE_DIR}/lib/${header})
    set(path ${PROJECT_SOURCE_DIR}/lib/${header})
  else()
    set(path ${PROJECT_BINARY_DIR}/generated/${header})
  endif()
  install(FILES ${path} DESTINATION ${RECTFIT_INCLUDEDIR}/${folder} COMPONENT dev)
endforeach()

set(RECTFIT_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/rectfit)
install(TARGETS rectfit_library EXPORT rectfitTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
                                                              COMPONENT dev)
install(
  EXPORT rectfitTargets
  NAMESPACE rectfit::
  DESTINATION ${RECTFIT_CMAKEDIR}
  COMPONENT dev)
include(CMakePackageConfigHelpers)
configure_package_config_file(
  ${CMAKE_CURRENT_SOURCE_DIR}/library/rectfitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/rectfitConfig.cmake INSTALL_DESTINATION ${RECTFIT_CMAKEDIR}
  NO_SET_AND_CHECK_MACRO)
# Before 1.0 a new minor version may change the API, so only the same minor version matches.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/rectfitConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/rectfitConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/rectfitConfigVersion.cmake DESTINATION ${RECTFIT_CMAKEDIR}
        COMPONENT dev)

# The prefix is where the file lies, so that the file is right under any prefix and DESTDIR.
file(RELATIVE_PATH RECTFIT_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" RECTFIT_PC_PREFIX "\${pcfiledir}/${RECTFIT_PC_PREFIX}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/library/rectfit.pc.in
               ${CMAKE_CURRENT_BINARY_DIR}/rectfit.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/rectfit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

set(dev_docdir ${CMAKE_INSTALL_DATADIR}/doc/librectfit-dev)
install(
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/librectfit-dev.copyright
  DESTINATION ${dev_docdir}
  RENAME copyright
  COMPONENT dev)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${dev_docdir} COMPONENT dev)
