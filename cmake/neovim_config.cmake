# Writes the Neovim configuration of the authors' guide, the block that
# starts with "-- scenario-tool.lua:", into OUTPUT: the file installed with
# the docs and the file the editor's test loads are the guide's own words.
#   cmake -DGUIDE=docs/authoring.md -DOUTPUT=build/docs/scenario-tool.lua -P neovim_config.cmake
file(READ "${GUIDE}" guide)
string(FIND "${guide}" "```lua\n-- scenario-tool.lua:" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${GUIDE}: no block of Lua starting with \"-- scenario-tool.lua:\"")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${guide}" ${start} -1 rest)
string(FIND "${rest}" "\n```" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${GUIDE}: the block of Lua of scenario-tool.lua is not closed")
endif()
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} config)
file(WRITE "${OUTPUT}" "${config}")
