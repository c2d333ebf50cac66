# The installed tree as a .tar.gz, named after the system and the processor.
if(NOT WIN32)
    list(APPEND CPACK_GENERATOR TGZ)
endif()
