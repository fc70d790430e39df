# vell_room_headers(<target> <folder>): the target and whoever links it reach the room's
# headers as "<folder>/name.h", and nothing else of the tree. Its include root holds only
# a link to the folder, so a header of a room the target does not link is not found.
function(vell_room_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/room_headers/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
