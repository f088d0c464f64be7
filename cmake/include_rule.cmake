# Fails, naming the file and its include, when
# - a file of the installer's code (every folder of src/ but tools) includes
#   a header of the authors' tool, by its path from src/ or by a relative one
#   ("../tools/..."): the installer must build and link without them;
# - a file of one room of the tool (src/tools/ROOM/) includes a file of
#   another room that is not a shared one: a command's room stands only on
#   the shared rooms, so that data flows down and never between two
#   commands. The entry (cli) stands on every room.
# Run by the build before the installer's library and the tool's.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(shared_rooms scenario text compiled page)
set(entry_room cli)

# The room of src/tools that an include of `source` names (by its path from
# src/ or relative to the including file), or "" for any other header.
function(included_room source include out_var)
  set(room "")
  if(include MATCHES "^\\.\\.?/")
    get_filename_component(folder "${source}" DIRECTORY)
    get_filename_component(target "${folder}/${include}" ABSOLUTE)
    file(RELATIVE_PATH include "${SOURCE_DIR}/src" "${target}")
  endif()
  if(include MATCHES "^tools/([^/]+)/")
    set(room "${CMAKE_MATCH_1}")
  endif()
  set(${out_var} "${room}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(installer_broken "")
set(rooms_broken "")
foreach(source ${sources})
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
  if(NOT relative MATCHES "^src/tools/")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\.?/)*tools/")
    if(lines)
      list(APPEND installer_broken "${relative}: ${lines}")
    endif()
    continue()
  endif()
  if(NOT relative MATCHES "^src/tools/([^/]+)/")
    continue()
  endif()
  set(own "${CMAKE_MATCH_1}")
  if(own STREQUAL entry_room)
    continue()
  endif()
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    included_room("${source}" "${CMAKE_MATCH_1}" room)
    if(room STREQUAL "" OR room STREQUAL own OR room IN_LIST shared_rooms)
      continue()
    endif()
    list(APPEND rooms_broken "${relative}: ${line}")
  endforeach()
endforeach()
set(report "")
if(installer_broken)
  list(JOIN installer_broken "\n  " lines)
  string(APPEND report "The installer's code includes headers of the authors' tool:\n  ${lines}\n")
endif()
if(rooms_broken)
  list(JOIN shared_rooms ", " shared)
  list(JOIN rooms_broken "\n  " lines)
  string(APPEND report "A room of the tool includes a room that is not shared (a room stands on its own files "
                       "and on ${shared}):\n  ${lines}\n")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
file(TOUCH "${STAMP}")
