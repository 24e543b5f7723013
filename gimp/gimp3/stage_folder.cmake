# Lays out the GIMP 3 plug-in's folder as GIMP needs it and the zips hold
# it, and zips it when asked (run with cmake -P):
#
#   cmake -DFOLDER=DIR/file-sti -DPROGRAM=file-sti.py "-DFILES=a.py;b.so"
#         [-DZIP=OUT.zip] -P stage_folder.cmake
#
# FOLDER is made anew: PROGRAM in it executable (GIMP runs it), FILES
# beside it readable; with ZIP, the folder goes into the zip under its own
# name, modes kept. Run from FOLDER's parent for the zip's paths.
foreach(required FOLDER PROGRAM FILES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "stage_folder.cmake: ${required} is not given")
  endif()
endforeach()
foreach(input ${PROGRAM} ${FILES})
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "stage_folder.cmake: ${input} is missing (./build.sh builds the native tree, "
                        "which makes the Linux library, before the Windows tree)")
  endif()
endforeach()

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${PROGRAM}" DESTINATION "${FOLDER}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY ${FILES} DESTINATION "${FOLDER}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(DEFINED ZIP)
  get_filename_component(name "${FOLDER}" NAME)
  file(REMOVE "${ZIP}")
  file(ARCHIVE_CREATE OUTPUT "${ZIP}" PATHS "${name}" FORMAT zip)
endif()
