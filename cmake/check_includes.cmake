# check_includes.cmake - every folder of the game includes only what the
# README's table of includes allows it, and one file alone includes curses.
#
#   cmake -DSOURCE_DIR=<tree> -P check_includes.cmake
#
# The table in the README is the rule: a row names a folder and what it may
# include besides its own headers, as `folder/` (any header there) or
# `folder/header.h` (that one); a row whose rule begins with "everything"
# names a folder free to include anything (the tests, the benchmarks). A
# folder of sources with no row at all is a fault: a new folder is held to
# the rule from its first file.

cmake_minimum_required(VERSION 3.24)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes.cmake needs -DSOURCE_DIR=<the source tree>")
endif()
# A relative tree is taken from the folder the check runs in; the globs
# below would find nothing under a relative path.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(table_heading "| folder | may include, besides its own headers |")
file(READ "${SOURCE_DIR}/README.md" readme)
string(FIND "${readme}" "${table_heading}" table_start)
if(table_start EQUAL -1)
  message(FATAL_ERROR "README.md has no table of includes (a table headed \"${table_heading}\")")
endif()
string(SUBSTRING "${readme}" ${table_start} -1 table)
string(FIND "${table}" "\n\n" table_end)
if(NOT table_end EQUAL -1)
  string(SUBSTRING "${table}" 0 ${table_end} table)
endif()

# One row: | `folder/` | `allowed`, `allowed` and words |
string(REGEX MATCHALL "\n\\| `[a-z_]+/` \\|[^\n]*" rows "${table}")
set(folders)
set(free_folders)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n\\| `([a-z_]+/)` \\|([^|]*)\\|.*$" "\\1" folder "${row}")
  string(REGEX REPLACE "^\n\\| `([a-z_]+/)` \\|([^|]*)\\|.*$" "\\2" allowed_text "${row}")
  if(allowed_text MATCHES "^ *everything")
    list(APPEND free_folders ${folder})
    continue()
  endif()
  string(REGEX MATCHALL "`[^`]+`" allowed "${allowed_text}")
  list(TRANSFORM allowed REPLACE "`" "")
  list(APPEND folders ${folder})
  set(allowed_${folder} ${allowed})
endforeach()
if(NOT folders)
  message(FATAL_ERROR "README.md's table of includes has no rows")
endif()

set(faults 0)
# Every top folder that holds sources has a row. Hidden folders and build
# trees (a CMakeCache.txt at their top) hold no sources of the game.
file(GLOB top_entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT top_entries)
foreach(entry IN LISTS top_entries)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${entry}" OR entry MATCHES "^\\."
     OR EXISTS "${SOURCE_DIR}/${entry}/CMakeCache.txt")
    continue()
  endif()
  if("${entry}/" IN_LIST folders OR "${entry}/" IN_LIST free_folders)
    continue()
  endif()
  file(GLOB_RECURSE unlisted_sources "${SOURCE_DIR}/${entry}/*.cpp" "${SOURCE_DIR}/${entry}/*.h")
  if(unlisted_sources)
    message(NOTICE "${entry}/ holds sources but has no row in README.md's table of includes")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
set(curses_files)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}*.cpp"
       "${SOURCE_DIR}/${folder}*.h")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "<(n?curses|ncursesw/[a-z]+|term)\\.h>")
        list(APPEND curses_files ${source})
      endif()
      if(NOT line MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      string(FIND "${header}" "${folder}" own)
      if(own EQUAL 0)
        continue()
      endif()
      set(ok FALSE)
      foreach(entry IN LISTS allowed_${folder})
        string(FIND "${header}" "${entry}" at)
        if((entry MATCHES "/$" AND at EQUAL 0) OR header STREQUAL entry)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        message(NOTICE "${source} includes ${header}, which ${folder} may not include")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES curses_files)
list(LENGTH curses_files curses_count)
if(curses_count GREATER 1)
  string(REPLACE ";" ", " curses_list "${curses_files}")
  message(NOTICE "curses is included by ${curses_list}: one file alone may include it")
  math(EXPR faults "${faults} + 1")
endif()
foreach(source IN LISTS curses_files)
  if(NOT source MATCHES "^terminal/")
    message(NOTICE "${source} includes curses, which only terminal/ may include")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s) against the table of includes in README.md")
endif()
list(LENGTH folders folder_count)
message(STATUS "includes of ${folder_count} folders follow README.md's table")
