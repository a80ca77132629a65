# The layers of the code base, checked on every build: a folder may include headers of the folders
# listed for it and of its own, nothing else. Run as
#   cmake -DSOURCE_DIR=<tree> [-DSTAMP=<file>] -P check_layers.cmake
# and it fails, naming each offending line, when a file includes a folder above its own.
#
#   cli, app          the programs (app may use everything the preview uses; cli nothing that draws)
#   preview, package  beside each other, neither includes the other
#   preview           device interfaces, the headless device, the model's preview buffers, OpenGL
#   package           the game package: MD3 or IQM, skin, shader script and textures, as a folder or a zip
#   md3, iqm          beside each other, neither includes the other: the MD3 format and exports, the
#                     IQM format, its export and its checker
#   export            what every format's export and checker share
#   materials         finding a model's textures on disk, the images standing in for missing ones
#   image             texture decoding
#   anim              animation state over a document
#   model             the document and the MDX reader
#   math, io          matrices and quaternions; file access and error values
# tests, bench, fuzz and tools stand outside the layers.

set(allowed_math "")
set(allowed_io "")
set(allowed_model io math)
set(allowed_anim model io math)
set(allowed_image io)
set(allowed_materials model image io math)
set(allowed_export anim model materials image io math)
set(allowed_iqm export anim model materials image io math)
set(allowed_md3 export anim model materials image io math)
set(allowed_package iqm md3 export anim model materials image io math)
set(allowed_preview md3 export anim model materials image io math)
set(allowed_cli package iqm md3 export anim model materials image io math)
set(allowed_app preview package iqm md3 export anim model materials image io math)
set(layers math io model anim image materials export iqm md3 package preview cli app)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: SOURCE_DIR is not set")
endif()

set(violations "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*$" "\\1" included "${line}")
      if(NOT included MATCHES "/")
        continue()  # a header beside the file
      endif()
      string(REGEX REPLACE "/.*$" "" folder "${included}")
      list(FIND layers "${folder}" known)
      if(known LESS 0 OR folder STREQUAL layer)
        continue()  # not a layer of ours (a system or library header), or the file's own folder
      endif()
      list(FIND allowed_${layer} "${folder}" permitted)
      if(permitted LESS 0)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
        string(APPEND violations "\n  ${where}: includes \"${included}\"; ${layer}/ may include only: ${allowed_${layer}}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that run against the layers:${violations}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
