# The window's pictures: PNG files in resources/pictures, drawn by tools/make-pictures.sh and
# committed. src/editor/EmbeddedPictures.cpp links them in with the assembler's .incbin, which is
# far quicker to build than a C++ array of the same bytes.

set(q19_picture_dir "${CMAKE_CURRENT_SOURCE_DIR}/resources/pictures")
set(q19_picture_source "${CMAKE_CURRENT_SOURCE_DIR}/src/editor/EmbeddedPictures.cpp")
set(q19_picture_digest_dir "${CMAKE_CURRENT_BINARY_DIR}/q19_pictures")

file(GLOB q19_pictures CONFIGURE_DEPENDS "${q19_picture_dir}/*.png")
list(SORT q19_pictures)

# A compiler cache hashes the preprocessed source, not the files .incbin reads: the digests of the
# pictures go into a header the source includes, so a changed picture is never served stale.
# Configuring runs again whenever a picture changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${q19_pictures})
set(q19_picture_digests "// Written by cmake/Q19Pictures.cmake: the SHA-256 of every embedded picture.\n#pragma once\n\n")
foreach(picture IN LISTS q19_pictures)
    file(SHA256 "${picture}" digest)
    get_filename_component(name "${picture}" NAME)
    string(APPEND q19_picture_digests "static_assert (sizeof (\"${name} ${digest}\") > 1);\n")
endforeach()
file(CONFIGURE OUTPUT "${q19_picture_digest_dir}/PictureDigests.h" CONTENT "${q19_picture_digests}" @ONLY)

set_source_files_properties("${q19_picture_source}" PROPERTIES
    OBJECT_DEPENDS "${q19_pictures}"
    COMPILE_DEFINITIONS "Q19_PICTURE_DIR=\"${q19_picture_dir}\""
    INCLUDE_DIRECTORIES "${q19_picture_digest_dir}")

# The picture generator and the window snapshots, developer tools that normal builds leave out.
option(Q19_BUILD_TOOLS "Build the developer tools (the picture generator, the window snapshots)" OFF)
if(Q19_BUILD_TOOLS)
    add_subdirectory("${CMAKE_CURRENT_SOURCE_DIR}/tools/picture-generator"
                     "${CMAKE_CURRENT_BINARY_DIR}/tools/picture-generator")
    add_subdirectory("${CMAKE_CURRENT_SOURCE_DIR}/tools/window-snapshot"
                     "${CMAKE_CURRENT_BINARY_DIR}/tools/window-snapshot")
endif()
