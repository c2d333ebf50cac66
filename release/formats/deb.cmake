# A Debian package, labelled with Debian's name of the architecture.
if(WIN32)
    return()
endif()
list(APPEND CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(DEFINED ranks_package_DEB)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ranks_package_DEB})
endif()
# A static program needs no shared library; a dynamic one gets its
# dependencies from dpkg-shlibdeps.
if(RANKS_STATIC)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# lintian objects to static programs in one way or another, depending on how
# they were linked: the overrides answer the objection this build raises, and
# only that one, since an unused override is itself a finding.
set(override_parts common)
if(ranks_link_type MATCHES "^static")
    list(APPEND override_parts ${ranks_link_type})
endif()
set(overrides "")
foreach(part IN LISTS override_parts)
    set(part_file ${CMAKE_CURRENT_SOURCE_DIR}/lint/lintian-${part}.overrides)
    file(READ ${part_file} text)
    string(APPEND overrides "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${part_file})
endforeach()
file(CONFIGURE OUTPUT lintian-overrides CONTENT "${overrides}" @ONLY)
# Only the .deb asks for this component (see cpack-options.cmake.in); no
# plain install takes it.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${PROJECT_NAME}
        COMPONENT lintian
        EXCLUDE_FROM_ALL)
