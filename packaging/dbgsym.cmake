# Run by CPack after it has built the packages (CPACK_POST_BUILD_SCRIPTS): mends its -dbgsym
# packages for Debian's tools. CPack 3.25 lists their debug files in md5sums under its staging
# path and gives them neither copyright nor changelog; each .ddeb is unpacked, given md5sums of its
# own files and the link usr/share/doc/PACKAGE-dbgsym -> PACKAGE that Debian's own -dbgsym
# packages have (they depend on the very version of PACKAGE, whose documents they share), and
# built again in its place with dpkg-deb, every file stamped with SOURCE_DATE_EPOCH so that two
# builds still give the same bytes.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set: build the packages with make package")
endif()

foreach(ddeb ${CPACK_PACKAGE_FILES})
  if(NOT ddeb MATCHES "\\.ddeb$")
    continue()
  endif()
  set(work "${ddeb}.content")
  file(REMOVE_RECURSE "${work}")
  execute_process(COMMAND dpkg-deb --raw-extract "${ddeb}" "${work}" COMMAND_ERROR_IS_FATAL ANY)

  file(STRINGS "${work}/DEBIAN/control" name REGEX "^Package: ")
  string(REGEX REPLACE "^Package: " "" name "${name}")
  string(REGEX REPLACE "-dbgsym$" "" served "${name}")
  file(MAKE_DIRECTORY "${work}/usr/share/doc")
  file(CREATE_LINK "${served}" "${work}/usr/share/doc/${name}" SYMBOLIC)

  file(
    GLOB_RECURSE debug_files
    LIST_DIRECTORIES false
    RELATIVE "${work}"
    "${work}/usr/lib/*")
  list(SORT debug_files)
  set(md5sums "")
  foreach(path ${debug_files})
    file(CHMOD "${work}/${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 "${work}/${path}" sum)
    string(APPEND md5sums "${sum}  ${path}\n")
  endforeach()
  file(WRITE "${work}/DEBIAN/md5sums" "${md5sums}")

  execute_process(COMMAND find "${work}" -exec touch --no-dereference --date=@${epoch} {} +
                          COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${work}" "${ddeb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}")
endforeach()
