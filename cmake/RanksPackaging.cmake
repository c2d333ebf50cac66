# Packages made by cpack from a build tree: a .tar.gz of the installed tree
# and a Debian package, or a .zip on Windows.
set(CPACK_PACKAGE_NAME ranks)
set(CPACK_PACKAGE_VENDOR "The ranks authors")
set(CPACK_PACKAGE_CONTACT "The ranks authors <ranks@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "the three largest of ten numbers: ranksort and rankscan")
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
    set(CPACK_GENERATOR TGZ DEB)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static binary needs no shared library; a dynamic one gets its
# dependencies from dpkg-shlibdeps.
if(RANKS_STATIC)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
