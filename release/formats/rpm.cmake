# An RPM, labelled with RPM's name of the architecture. rpmbuild's own
# settings for it are in cpack-options.cmake.in.
if(WIN32)
    return()
endif()
list(APPEND CPACK_GENERATOR RPM)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
# Release 0.static, where a distribution's own build from ranks.spec is 1 and
# up: rpm tells the two apart, and takes the distribution's as the newer, as
# dpkg does with the .deb, whose version has no Debian revision.
set(CPACK_RPM_PACKAGE_RELEASE 0.static)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
if(DEFINED ranks_package_RPM)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${ranks_package_RPM})
endif()
# Directories that belong to the system, not to this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
# The licence is marked as one, so that rpm keeps it where documentation is
# left out.
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/${PROJECT_NAME}/LICENSE")
# A static program needs no shared library; a dynamic one gets its
# dependencies from rpmbuild.
if(RANKS_STATIC)
    set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
endif()
