# SPDX-License-Identifier: GPL-3.0-or-later
# Runs at install time: the links of the documentation folder that the README's and docs/'s
# links lead through, relative to where they stand whatever the prefix: examples/ to the
# installed samples, LICENSE to the system's text of the GPL (Debian's common-licenses), and
# LICENSE.exception to the copyright file beside it, which holds the exception's text.
set(docdir "${CMAKE_INSTALL_PREFIX}/${VISTREL_DOCDIR}")
file(RELATIVE_PATH samples "${docdir}" "${CMAKE_INSTALL_PREFIX}/${VISTREL_DATADIR}/vistrel")
file(RELATIVE_PATH licence "${docdir}" /usr/share/common-licenses/GPL-3)
file(MAKE_DIRECTORY "$ENV{DESTDIR}${docdir}")
foreach(link "examples:${samples}" "LICENSE:${licence}" "LICENSE.exception:copyright")
    string(REPLACE ":" ";" link "${link}")
    list(GET link 0 name)
    list(GET link 1 target)
    message(STATUS "Installing: $ENV{DESTDIR}${docdir}/${name} -> ${target}")
    file(CREATE_LINK "${target}" "$ENV{DESTDIR}${docdir}/${name}" SYMBOLIC)
endforeach()
