# Packages made by cpack from a build tree: a .tar.gz of the installed tree, a
# Debian package and an RPM, or a .zip on Windows. Every one of them is
# reproducible: see RanksCPackOptions.cmake.in.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The ranks authors")
set(CPACK_PACKAGE_CONTACT "The ranks authors <ranks@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Three largest of ten numbers, by sorting or by a running scan")
set(CPACK_PACKAGE_DESCRIPTION
    "ranksort and rankscan read ten whole numbers from standard input and write\n\
the three largest, one per line, largest first. ranksort sorts all ten;\n\
rankscan keeps a running top three whose places start at 0, so it never\n\
writes a negative number.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ DEB RPM)
endif()
set(CPACK_STRIP_FILES ON)

# The source release: the commit's tracked files, the same bytes every time.
# (cpack's source package would take untracked files too.)
add_custom_target(
    source_release
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DNAME=${PROJECT_NAME}-${PROJECT_VERSION}
            -DOUTPUT=${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz
            -P ${CMAKE_CURRENT_LIST_DIR}/RanksSourceRelease.cmake
    COMMENT "Writing the source release"
    VERBATIM)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack labels the .deb and the RPM with the build machine's architecture,
# and names the .tar.gz after the system alone; a cross build labels and
# names each with its target's architecture.
if(CMAKE_CROSSCOMPILING AND RANKS_ARCH)
    include(RanksArchitectures)
    ranks_architecture(${RANKS_ARCH} package)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${RANKS_ARCH})
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${package_RPM})
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${package_RPM})
elseif(NOT WIN32)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# Directories that belong to the system, not to this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
# The licence is marked as one, so that rpm keeps it where documentation is
# left out.
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/${PROJECT_NAME}/LICENSE")

# A static program needs no shared library; a dynamic one gets its
# dependencies from dpkg-shlibdeps and rpmbuild.
if(RANKS_STATIC)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
    set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Archives whose members come in a fixed order, whatever the file system's.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/RanksRepack.cmake)

configure_file(${CMAKE_CURRENT_LIST_DIR}/RanksCPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/RanksCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/RanksCPackOptions.cmake)

include(CPack)
