# Fails when a floor of src/ includes a header of a floor above it, or when a core floor (below
# report/) includes a Qt header. Run as: cmake -DSRC=<dir holding the floors> -P CheckLayers.cmake
# The order of VAZ_FLOORS is the order of the floors, bottom first; keep it as HACKING.md draws it.
cmake_minimum_required(VERSION 3.25)
set(VAZ_FLOORS base station link screen fields services terminal report windows app)
set(VAZ_CORE_FLOORS base station link screen fields services terminal)

if(NOT SRC)
  message(FATAL_ERROR "CheckLayers: pass -DSRC=<source directory>")
endif()

set(problems "")
list(LENGTH VAZ_FLOORS floorCount)
foreach(floor IN LISTS VAZ_FLOORS)
  list(FIND VAZ_FLOORS ${floor} level)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SRC}
       ${SRC}/${floor}/*.h ${SRC}/${floor}/*.hpp ${SRC}/${floor}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${SRC}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([A-Za-z_]+)/")
        set(target ${CMAKE_MATCH_1})
        list(FIND VAZ_FLOORS ${target} targetLevel)
        if(targetLevel GREATER level)
          string(STRIP "${line}" line)
          string(APPEND problems "  ${file} (${floor}) includes a higher floor: ${line}\n")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)" AND floor IN_LIST VAZ_CORE_FLOORS)
        string(STRIP "${line}" line)
        string(APPEND problems "  ${file} (${floor}) is core and includes Qt: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Floors are one-way (see HACKING.md); these includes break the rule:\n${problems}")
endif()
