# Run by CPack once it has installed the packages' files into its staging folder, before it packs
# them (CPACK_PRE_BUILD_SCRIPTS): librectfit.a in librectfit-dev loses its debug sections and its
# compilers' notes, as Debian's dh_strip strips a static library (no -dbgsym package holds an
# archive's), and is written deterministically, so that two builds still give the same bytes.
file(GLOB_RECURSE archives "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.a")
foreach(archive ${archives})
  execute_process(
    COMMAND ${CPACK_RECTFIT_STRIP} --strip-debug --remove-section=.comment --remove-section=.note
            --enable-deterministic-archives "${archive}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
