# The installed tree as a .zip, for Windows.
if(WIN32)
    list(APPEND CPACK_GENERATOR ZIP)
endif()
