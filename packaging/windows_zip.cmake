# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's zip, vistrel-VERSION-win64.zip (make windows): one folder of that name
# with vistrel.exe, which needs no DLL beside it, this README, the licence with its output
# exception, docs/ with every picture the README shows, the sample faces and map in examples/,
# the Z80 sources that docs/spectrum.md tells how to assemble, laid out as in the repository so
# that the README's links hold; and in licences/ the notices of the libraries that the program
# carries (as scripts/build-libraries leaves them beside the libraries).
install(TARGETS vistrel RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_SOURCE_DIR}/LICENSE.exception
        DESTINATION .)
file(GLOB SAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.bmp
     ${CMAKE_SOURCE_DIR}/examples/*.txt)
install(FILES ${SAMPLE_FILES} DESTINATION examples)
file(GLOB DOC_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.png
     ${CMAKE_SOURCE_DIR}/docs/*.gif)
install(FILES ${DOC_FILES} DESTINATION docs)
file(GLOB ZX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/zx/*.asm)
install(FILES ${ZX_SOURCES} DESTINATION zx)
file(GLOB NOTICES CONFIGURE_DEPENDS ${VISTREL_WINDOWS_LIBRARIES}/share/licences/*.txt)
if(NOT NOTICES)
    message(FATAL_ERROR "No library notices in ${VISTREL_WINDOWS_LIBRARIES}/share/licences: run "
                        "scripts/build-libraries windows ${VISTREL_WINDOWS_LIBRARIES}")
endif()
install(FILES ${NOTICES} DESTINATION licences)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VENDOR "Vistrel developers")
set(CPACK_PACKAGE_FILE_NAME vistrel-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
