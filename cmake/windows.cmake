# The Windows executable's resources: the version resource and the
# application manifest, both filled in with the project's version.
enable_language(RC)
set(QUARNEL_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
string(REPLACE "." "," QUARNEL_VERSION_COMMAS "${QUARNEL_VERSION4}")
set(QUARNEL_MANIFEST "${CMAKE_BINARY_DIR}/quarnel.manifest")
configure_file(${CMAKE_SOURCE_DIR}/src/windows/quarnel.manifest.in ${QUARNEL_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/windows/quarnel.rc.in ${CMAKE_BINARY_DIR}/quarnel.rc @ONLY)
target_sources(quarnel PRIVATE ${CMAKE_BINARY_DIR}/quarnel.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/quarnel.rc PROPERTIES OBJECT_DEPENDS ${QUARNEL_MANIFEST})
